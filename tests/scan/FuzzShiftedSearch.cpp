// Fuzz target: every shifted search implementation must agree with the bit by bit reference on
// any bytes, and the 2000 format's reader, in blocks of any size, must find that marker and give
// it realigned in its window.
#include <algorithm>
#include <cstdlib>

#include "ShiftedFixtures.h"
#include "tests/support/MemorySource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  // The first byte chooses the block size, the window and the start; the rest are searched.
  const std::span<const unsigned char> bytes(data + 1, size - 1);
  const std::size_t from = data[0] % (bytes.size() + 1);
  const auto expected = ReferenceShiftedMarker(bytes, from);
  for (const ShiftedMarkerFinder& finder : AvailableShiftedMarkerFinders()) {
    if (finder.find(bytes, from) != expected) {
      std::abort();
    }
  }

  const Shifted2000Reading reading{
      .blockSize = 1 + data[0] % 64U, .before = data[0] % 50U, .after = data[0] % 70U};
  MemorySource file(bytes, MemorySource::Kind::File);
  const auto found = FindShifted2000Project(file, bytes.size(), reading);
  const auto first = ReferenceShiftedMarker(bytes);
  if (found.has_value() != first.has_value()) {
    std::abort();
  }
  if (found) {
    const unsigned char* marker = VbaProjectMarker.data();
    const bool right =
        found->storedAt + found->markerOffset == first->at &&
        found->markerOffset <= reading.before && found->problems.empty() &&
        found->bytes.size() >= found->markerOffset + VbaProjectMarker.size() &&
        std::equal(marker, marker + VbaProjectMarker.size(),
                   found->bytes.begin() + static_cast<std::ptrdiff_t>(found->markerOffset));
    if (!right) {
      std::abort();
    }
  }
  return 0;
}
