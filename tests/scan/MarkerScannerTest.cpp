// The scan over a source: end tests, block sizes, stripes on several threads, short reads,
// growing files and streams.
#include <gtest/gtest.h>

#include "MarkerFixtures.h"
#include "scan/ScanDrawing.h"
#include "tests/support/InOutErrorAssertions.h"
#include "tests/support/MemorySource.h"
#include "tests/support/ReferenceScan.h"

namespace {

// Tiny blocks cross every boundary; 4096 and the default are what the product uses.
constexpr std::size_t BlockSizes[] = {
    1, 2, 3, 20, 21, 22, 64, 4096, MarkerScanner::DefaultBlockSize};
// One stripe scans front to back; three scan files of 8 blocks or more on three threads.
constexpr unsigned StripeCounts[] = {1, 3};

TEST(MarkerScanner, ReportsEachFixtureForFilesAndStreamsInBlocksOfEverySize) {
  for (const std::size_t blockSize : BlockSizes) {
    for (const unsigned stripes : StripeCounts) {
      for (const auto kind : {MemorySource::Kind::File, MemorySource::Kind::Stream}) {
        for (const MarkerFixture& fixture : MarkerFixtures()) {
          MemorySource source(fixture.bytes, kind);
          MarkerScanner scanner(blockSize, stripes);
          const ScanReport report = scanner.ScanSource(source);
          const auto where = testing::Message()
                             << fixture.name << ", block " << blockSize << ", stripes " << stripes
                             << (kind == MemorySource::Kind::File ? ", file" : ", stream");
          EXPECT_EQ(report.markerOffset, fixture.markerOffset) << where;
          EXPECT_EQ(report.outcome,
                    fixture.markerOffset ? ScanOutcome::MarkerFound : ScanOutcome::MarkerAbsent)
              << where;
          if (!fixture.markerOffset && (stripes == 1 || kind == MemorySource::Kind::Stream)) {
            EXPECT_EQ(report.bytesRead, fixture.bytes.size()) << where;
          }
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

TEST(MarkerScanner, StopsSoonAfterTheMarker) {
  const Bytes bytes = Concat({Bytes(100, 0x20), MarkerBytes(), Bytes(100000, 0x20)});
  const struct {
    std::size_t blockSize;
    unsigned stripes;
    std::uint64_t mostBytesRead;
  } rows[] = {
      {200, 1, 200},      // front to back: the marker lies in the first block
      {50, 1, 150},       // blocks 0-49, 50-99, 100-149; the marker ends at 121
      {1000, 3, 100000},  // stripes: the other threads stop at their next block
  };
  for (const auto& row : rows) {
    MemorySource source(bytes, MemorySource::Kind::File);
    MarkerScanner scanner(row.blockSize, row.stripes);
    const ScanReport report = scanner.ScanSource(source);
    EXPECT_EQ(report.markerOffset, 100U);
    EXPECT_LE(report.bytesRead, row.mostBytesRead) << "block " << row.blockSize;
  }
}

TEST(MarkerScanner, AFileThatShrinksUnderTheScanEndsInReadBeyondEndOfFile) {
  const Bytes bytes = Concat({Bytes(5000, 0x20), MarkerBytes()});
  for (const unsigned stripes : StripeCounts) {
    for (const std::uint64_t limit : {0, 1, 4096, 5010}) {
      MemorySource source(bytes, MemorySource::Kind::File);
      source.ShrinkAfter(limit);
      MarkerScanner scanner(64, stripes);
      EXPECT_IN_OUT_ERROR(scanner.ScanSource(source), ReadBeyondEndOfFile,
                          "Read beyond end of file");
    }
  }
}

TEST(MarkerScanner, AFailureOnlyPastTheMarkerNeverSurfaces) {
  const Bytes bytes = Concat({Bytes(1000, 0x20), MarkerBytes(), Bytes(5000, 0x20)});
  for (const unsigned stripes : StripeCounts) {
    MemorySource source(bytes, MemorySource::Kind::File);
    source.ShrinkAfter(1100);  // reads past 1100 come back short, as if the file had shrunk
    MarkerScanner scanner(64, stripes);
    EXPECT_EQ(scanner.ScanSource(source).markerOffset, 1000U) << "stripes " << stripes;
  }
}

TEST(MarkerScanner, AFileThatGrowsIsScannedUpToItsSizeAtEachEndTest) {
  // The first 10 bytes end in half a marker; the writer appends the other half.
  const Bytes first = Concat({Bytes(2, 0x20), MarkerPrefix(8)});
  const Bytes appended(VbaProjectMarker.begin() + 8, VbaProjectMarker.end());
  for (const unsigned stripes : StripeCounts) {
    MemorySource source(first, MemorySource::Kind::File);
    source.GrowAfterFirstEndTest(appended);
    MarkerScanner scanner(1, stripes);
    const ScanReport report = scanner.ScanSource(source);
    EXPECT_EQ(report.markerOffset, 2U) << "stripes " << stripes;
    EXPECT_EQ(report.size, 23U);
  }
}

TEST(MarkerScanner, AgreesWithTheReferenceOnRandomInputsBlockSizesAndStripes) {
  std::mt19937 random(4242);
  for (int round = 0; round < 2000; ++round) {
    const Bytes bytes = AdversarialBytes(random, 600);
    const std::size_t blockSize = 1 + random() % 70;
    const unsigned stripes = 1 + random() % 4;
    const auto kind = random() % 2 == 0 ? MemorySource::Kind::File : MemorySource::Kind::Stream;
    MemorySource source(bytes, kind);
    MarkerScanner scanner(blockSize, stripes);
    ASSERT_EQ(scanner.ScanSource(source).markerOffset, ReferenceMarkerOffset(bytes))
        << "round " << round << ", block " << blockSize << ", stripes " << stripes;
  }
}

}  // namespace
