// The plain byte-by-byte scan the fast one is checked against.
#include "ReferenceScan.h"

#include "scan/Marker.h"

std::optional<std::uint64_t> ReferenceMarkerOffset(std::span<const unsigned char> bytes) {
  // `next` is the 0-based position in the marker of the next byte to compare.
  std::size_t next = 0;
  for (std::size_t position = 0; position < bytes.size(); ++position) {
    const unsigned char byte = bytes[position];
    if (byte == VbaProjectMarker[next]) {
      if (next + 1 == VbaProjectMarker.size()) {
        return position + 1 - VbaProjectMarker.size();
      }
      ++next;
    } else {
      // The byte that broke a partial match may begin a new one.
      next = byte == VbaProjectMarker[0] ? 1 : 0;
    }
  }
  return std::nullopt;
}
