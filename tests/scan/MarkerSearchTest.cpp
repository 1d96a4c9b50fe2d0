// The in-memory search, each of its implementations, checked against the plain byte-at-a-time
// scan on fixtures, random bytes and inputs built against the search.
#include <gtest/gtest.h>

#include "MarkerFixtures.h"
#include "scan/MarkerSearch.h"
#include "tests/support/ReferenceScan.h"

namespace {

class EachFinder : public testing::TestWithParam<MarkerFinder> {};

std::optional<std::uint64_t> Found(std::size_t start) {
  return start == NoMarker ? std::nullopt : std::optional<std::uint64_t>(start);
}

TEST_P(EachFinder, FindsTheFirstMarkerOfEachFixture) {
  for (const MarkerFixture& fixture : MarkerFixtures()) {
    EXPECT_EQ(Found(GetParam().find(fixture.bytes, 0)), fixture.markerOffset) << fixture.name;
    // The reference agrees, so the differential tests below stand on a checked base.
    EXPECT_EQ(ReferenceMarkerOffset(fixture.bytes), fixture.markerOffset) << fixture.name;
  }
}

TEST_P(EachFinder, FindsTheMarkerAtEveryOffsetOfABufferAndHonoursTheStart) {
  // Offsets cover both sides of every vector step (16, 64, 128 starts) of a 300-byte buffer.
  for (std::size_t offset = 0; offset + VbaProjectMarker.size() <= 300; ++offset) {
    Bytes bytes(300, 0x56);  // the first byte everywhere, so every place is tried
    std::copy(VbaProjectMarker.begin(), VbaProjectMarker.end(),
              bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    ASSERT_EQ(Found(GetParam().find(bytes, 0)), offset);
    ASSERT_EQ(Found(GetParam().find(bytes, offset)), offset);
    ASSERT_EQ(GetParam().find(bytes, offset + 1), NoMarker) << offset;
  }
}

TEST_P(EachFinder, AgreesWithTheReferenceOnRandomAndAdversarialBytes) {
  std::mt19937 random(20261218);
  for (int round = 0; round < 3000; ++round) {
    const Bytes bytes = AdversarialBytes(random, 400);
    const std::size_t from = bytes.empty() ? 0 : random() % (bytes.size() + 1);
    const std::span<const unsigned char> all(bytes);
    std::optional<std::uint64_t> expected = ReferenceMarkerOffset(all.subspan(from));
    if (expected) {
      *expected += from;
    }
    ASSERT_EQ(Found(GetParam().find(bytes, from)), expected) << "round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(Implementations, EachFinder,
                         testing::ValuesIn(AvailableMarkerFinders().begin(),
                                           AvailableMarkerFinders().end()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MarkerMatcher, FindsAMarkerSplitAtEveryPlaceAcrossBlocksOfEverySize) {
  const Bytes bytes =
      Concat({Repeat({0x56, 0x00}, 20), MarkerPrefix(7), MarkerBytes(), Bytes(30, 0x41)});
  const std::uint64_t expectedEnd = *ReferenceMarkerOffset(bytes) + VbaProjectMarker.size();
  for (std::size_t blockSize = 1; blockSize <= 45; ++blockSize) {
    for (std::size_t shift = 0; shift < blockSize; ++shift) {
      // The first block is `shift` bytes shorter, so the marker meets the boundary everywhere.
      MarkerMatcher matcher;
      std::optional<std::uint64_t> end;
      std::size_t position = 0;
      std::size_t size = shift == 0 ? blockSize : shift;
      while (position < bytes.size() && !end) {
        size = std::min(size, bytes.size() - position);
        if (const auto within = matcher.Feed(std::span(bytes).subspan(position, size))) {
          end = position + *within;
        }
        position += size;
        size = blockSize;
      }
      ASSERT_EQ(end, expectedEnd) << "block " << blockSize << " shift " << shift;
    }
  }
}

}  // namespace
