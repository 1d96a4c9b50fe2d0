// Fuzz target: every search implementation and the block-wise scan must agree with the plain
// byte-at-a-time scan on any bytes and any block size; an encrypted drawing without the marker is
// the one failure a scan of bytes in memory may raise.
#include <algorithm>
#include <cstdlib>

#include "scan/DrawingHeader.h"
#include "scan/EInOutError.h"
#include "scan/MarkerSearch.h"
#include "scan/ScanDrawing.h"
#include "tests/support/MemorySource.h"
#include "tests/support/ReferenceScan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  // The first byte chooses the block size, the stripes and the start; the rest are scanned.
  const std::size_t blockSize = 1 + data[0] % 64;
  const std::span<const unsigned char> bytes(data + 1, size - 1);
  const auto expected = ReferenceMarkerOffset(bytes);

  const std::size_t from = bytes.empty() ? 0 : data[0] % (bytes.size() + 1);
  auto expectedFrom = ReferenceMarkerOffset(bytes.subspan(from));
  for (const MarkerFinder& finder : AvailableMarkerFinders()) {
    const std::size_t found = finder.find(bytes, from);
    const bool agrees = expectedFrom ? found == *expectedFrom + from : found == NoMarker;
    if (!agrees) {
      std::abort();
    }
  }
  const unsigned stripes = 1 + data[0] / 64;
  const auto header = ReadDrawingHeader(bytes.first(std::min(bytes.size(), DrawingHeaderSize)));
  const bool mayBeEncrypted = !expected && header && header->DataEncrypted();
  for (const auto kind : {MemorySource::Kind::File, MemorySource::Kind::Stream}) {
    MemorySource source(bytes, kind);
    MarkerScanner scanner(blockSize, stripes);
    try {
      const auto found = scanner.ScanSource(source).markerOffset;
      if (mayBeEncrypted || found != expected) {
        std::abort();
      }
    } catch (const EInOutError& error) {
      if (!mayBeEncrypted || error.ErrorCode() != FileEncrypted) {
        std::abort();
      }
    }
  }
  return 0;
}
