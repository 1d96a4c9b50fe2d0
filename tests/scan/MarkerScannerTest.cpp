// The scan loop over a source: end tests, block sizes, short reads, growing files and streams.
#include <gtest/gtest.h>

#include <random>

#include "MarkerFixtures.h"
#include "scan/ScanDrawing.h"
#include "tests/support/InOutErrorAssertions.h"
#include "tests/support/MemorySource.h"
#include "tests/support/ReferenceScan.h"

namespace {

// Tiny blocks cross every boundary; 4096 and the default are what the product uses.
constexpr std::size_t BlockSizes[] = {
    1, 2, 3, 20, 21, 22, 64, 4096, MarkerScanner::DefaultBlockSize};

TEST(MarkerScanner, ReportsEachFixtureForFilesAndStreamsInBlocksOfEverySize) {
  for (const std::size_t blockSize : BlockSizes) {
    for (const auto kind : {MemorySource::Kind::File, MemorySource::Kind::Stream}) {
      for (const MarkerFixture& fixture : MarkerFixtures()) {
        MemorySource source(fixture.bytes, kind);
        MarkerScanner scanner(blockSize);
        const ScanReport report = scanner.ScanSource(source);
        const auto where = testing::Message()
                           << fixture.name << ", block " << blockSize
                           << (kind == MemorySource::Kind::File ? ", file" : ", stream");
        EXPECT_EQ(report.markerOffset, fixture.markerOffset) << where;
        EXPECT_EQ(report.outcome,
                  fixture.markerOffset ? ScanOutcome::MarkerFound : ScanOutcome::MarkerAbsent)
            << where;
        if (!fixture.markerOffset) {
          EXPECT_EQ(report.bytesRead, fixture.bytes.size()) << where;
        }
      }
    }
  }
}

TEST(MarkerScanner, AnEmptyFileIsNotRead) {
  MemorySource source({}, MemorySource::Kind::File);
  MarkerScanner scanner;
  EXPECT_EQ(scanner.ScanSource(source).outcome, ScanOutcome::MarkerAbsent);
  EXPECT_EQ(source.ReadCalls(), 0);
}

TEST(MarkerScanner, StopsInTheBlockThatCompletesTheMarker) {
  const Bytes bytes = Concat({Bytes(100, 0x20), MarkerBytes(), Bytes(1000, 0x20)});
  MemorySource source(bytes, MemorySource::Kind::File);
  MarkerScanner scanner(50);
  const ScanReport report = scanner.ScanSource(source);
  EXPECT_EQ(report.markerOffset, 100U);
  EXPECT_EQ(report.bytesRead, 150U);  // blocks 0-49, 50-99, 100-149; the marker ends at 121
  EXPECT_EQ(source.ReadCalls(), 3);
}

TEST(MarkerScanner, AFileThatShrinksUnderTheScanEndsInReadBeyondEndOfFile) {
  const Bytes bytes = Concat({Bytes(5000, 0x20), MarkerBytes()});
  for (const std::uint64_t limit : {0, 1, 4096, 5010}) {
    MemorySource source(bytes, MemorySource::Kind::File);
    source.ShrinkAfter(limit);
    MarkerScanner scanner(4096);
    EXPECT_IN_OUT_ERROR(scanner.ScanSource(source), ReadBeyondEndOfFile, "Read beyond end of file");
  }
}

TEST(MarkerScanner, AFileThatGrowsIsScannedUpToItsSizeAtEachEndTest) {
  MemorySource source(Bytes(10, 0x20), MemorySource::Kind::File);
  source.GrowAfterFirstEndTest(MarkerBytes());
  MarkerScanner scanner(4);
  const ScanReport report = scanner.ScanSource(source);
  EXPECT_EQ(report.markerOffset, 10U);
  EXPECT_EQ(report.size, 31U);
}

TEST(MarkerScanner, AgreesWithTheReferenceOnRandomInputsAndBlockSizes) {
  std::mt19937 random(4242);
  const Bytes pieces[] = {MarkerPrefix(1),  MarkerPrefix(2), MarkerPrefix(11),
                          MarkerPrefix(20), {0x00},          {0x54}};
  for (int round = 0; round < 2000; ++round) {
    Bytes bytes;
    const std::size_t length = random() % 600;
    while (bytes.size() < length) {
      if (random() % 2 == 0) {
        bytes.push_back(static_cast<unsigned char>(random()));
      } else {
        const Bytes& piece = pieces[random() % std::size(pieces)];
        bytes.insert(bytes.end(), piece.begin(), piece.end());
      }
    }
    if (random() % 4 == 0) {
      const Bytes marker = MarkerBytes();
      bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(random() % (bytes.size() + 1)),
                   marker.begin(), marker.end());
    }
    const std::size_t blockSize = 1 + random() % 70;
    const auto kind = random() % 2 == 0 ? MemorySource::Kind::File : MemorySource::Kind::Stream;
    MemorySource source(bytes, kind);
    MarkerScanner scanner(blockSize);
    ASSERT_EQ(scanner.ScanSource(source).markerOffset, ReferenceMarkerOffset(bytes))
        << "round " << round << ", block " << blockSize;
  }
}

}  // namespace
