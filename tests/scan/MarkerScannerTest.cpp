// The scan over a source: end tests, block sizes, stripes on several threads, short and failing
// reads, shrinking and growing files, and streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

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
// A failure of the disk, as the system reports it ("I/O error 1117").
constexpr int DiskError = 1117;

// What a failed scan had come to: the bytes read and searched, and the size it last saw.
std::string Reached(std::uint64_t bytesRead, const std::string& sizeSeen) {
  return " after " + std::to_string(bytesRead) + " bytes" +
         (sizeSeen.empty() ? sizeSeen : ", size " + sizeSeen);
}

// What a scan answered, in a form that tables compare and failures print.
std::string Answer(MarkerScanner& scanner, MemorySource& source) {
  ScanProgress reached;
  try {
    const ScanReport report = scanner.ScanSource(source, reached);
    return report.markerOffset ? "marker at " + std::to_string(*report.markerOffset) : "clean";
  } catch (const EInOutError& error) {
    return "error " + std::to_string(error.ErrorCode()) +
           Reached(reached.bytesRead, reached.size ? std::to_string(*reached.size) : "");
  }
}

// What a scan byte by byte answers when reading byte `failure` (if any) of a file (of its full
// size) or a stream fails with `code`: the first marker wholly before it, else the failure, with
// every byte before it read.
std::string ReferenceAnswer(const Bytes& bytes, std::optional<std::size_t> failure, int code,
                            MemorySource::Kind kind = MemorySource::Kind::File) {
  const std::size_t readable = std::min(failure.value_or(bytes.size()), bytes.size());
  if (const auto offset = ReferenceMarkerOffset(std::span(bytes).first(readable))) {
    return "marker at " + std::to_string(*offset);
  }
  if (readable == bytes.size()) {
    return "clean";
  }
  return "error " + std::to_string(code) +
         Reached(readable, kind == MemorySource::Kind::File ? std::to_string(bytes.size()) : "");
}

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
          // Up to the marker's end, or the whole file, for any block size and stripes.
          EXPECT_EQ(report.bytesRead,
                    fixture.markerOffset ? *fixture.markerOffset + 21 : fixture.bytes.size())
              << where;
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
    std::uint64_t mostBytesDelivered;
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
    EXPECT_EQ(report.bytesRead, 121U) << "block " << row.blockSize;
    EXPECT_LE(source.BytesDelivered(), row.mostBytesDelivered) << "block " << row.blockSize;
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

TEST(MarkerScanner, AnEndTestThatFindsTheSizeBelowThePositionReachedIsAShrink) {
  // 80 blocks of 64 bytes: three stripes scan it, then the tail's end test looks for more.
  const Bytes bytes(5120, 0x20);
  const struct {
    const char* name;
    unsigned stripes;
    int endTest;
    std::uint64_t cutTo;
    const char* answer;
  } rows[] = {
      {"front to back, below the 128 bytes read by end test 3", 1, 3, 10,
       "error 100 after 128 bytes, size 10"},
      {"front to back, one byte below the position", 1, 3, 127,
       "error 100 after 128 bytes, size 127"},
      {"front to back, at the position: the end", 1, 3, 128, "clean"},
      {"after the stripes, below the old end", 3, 2, 10, "error 100 after 5120 bytes, size 10"},
      {"after the stripes, one byte below the old end", 3, 2, 5119,
       "error 100 after 5120 bytes, size 5119"},
  };
  for (const auto& row : rows) {
    MemorySource source(bytes, MemorySource::Kind::File);
    source.CutAtEndTest(row.endTest, row.cutTo);
    MarkerScanner scanner(64, row.stripes);
    EXPECT_EQ(Answer(scanner, source), row.answer) << row.name;
  }
}

TEST(MarkerScanner, AMarkerWhollyBeforeAFailureIsTheAnswerAtAndAcrossBlockAndStripeEdges) {
  constexpr std::size_t Block = 64;
  const struct {
    const char* where;
    std::size_t start;
  } markers[] = {
      {"in the first block, scanned before any stripe starts", 10},
      {"ending on the edge of block 5, whose stripe meets the failure", 5 * Block - 21},
      {"across the edge of block 5, read whole through block 4's overlap", 5 * Block - 10},
      {"starting on the edge of block 5", 5 * Block},
  };
  for (const auto& marker : markers) {
    Bytes bytes(12 * Block, 0x20);
    std::copy(VbaProjectMarker.begin(), VbaProjectMarker.end(), bytes.data() + marker.start);
    // The failure at the marker's last byte, or 0, 1 or 3 bytes past its end.
    for (const std::size_t failure :
         {marker.start + 20, marker.start + 21, marker.start + 22, marker.start + 24}) {
      for (const unsigned stripes : StripeCounts) {
        for (const bool comesBackShort : {true, false}) {
          MemorySource source(bytes, MemorySource::Kind::File);
          if (comesBackShort) {
            source.ShrinkAfter(failure);
          } else {
            source.FailAt(failure, DiskError);
          }
          MarkerScanner scanner(Block, stripes);
          EXPECT_EQ(
              Answer(scanner, source),
              ReferenceAnswer(bytes, failure, comesBackShort ? ReadBeyondEndOfFile : DiskError))
              << marker.where << ", failure at " << failure << ", stripes " << stripes
              << (comesBackShort ? ", short read" : ", failing read");
        }
      }
    }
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

// The first bytes of a drawing as the 2004 format and later lay them out: the version string, five
// zero bytes, the maintenance version (0x0B), a byte of 0, 1 or 3 (0x0C), the preview's address
// (0x0D), the writing application's version (0x11, 0x12), the code page (0x13), the security
// flags (0x18) when given, and 0x80 at 0x28.
Bytes DrawingStart(const std::string& version, std::optional<std::uint32_t> securityFlags,
                   std::size_t length = 0x80) {
  // Made whole first, then cut to `length`.
  Bytes bytes(std::max<std::size_t>(length, 0x80), 0);
  std::copy(version.begin(), version.end(), bytes.begin());
  bytes[0x0B] = 0x6D;
  bytes[0x0C] = 0x03;
  bytes[0x0D] = 0xC0;  // preview at 0x01C0
  bytes[0x0E] = 0x01;
  bytes[0x11] = 0x21;
  bytes[0x12] = 0x02;
  bytes[0x13] = 0x1E;  // ANSI_1252
  for (std::size_t index = 0; securityFlags && index < 4; ++index) {
    bytes[0x18 + index] = static_cast<unsigned char>(*securityFlags >> (8 * index));
  }
  bytes[0x28] = 0x80;
  bytes.resize(length);
  return bytes;
}

// Text that begins as a drawing's version does, with `flags` at 0x18.
Bytes TextStart(const std::string& text, std::uint32_t flags) {
  Bytes bytes(text.begin(), text.end());
  bytes.resize(std::max<std::size_t>(bytes.size(), 0x80), ' ');
  for (std::size_t index = 0; index < 4; ++index) {
    bytes[0x18 + index] = static_cast<unsigned char>(flags >> (8 * index));
  }
  return bytes;
}

TEST(MarkerScanner, AnEncryptedDrawingOfThe2004FormatOnWithoutTheMarkerIsAFailure) {
  const Bytes rest(900, 0x20);
  const Bytes restWithMarker = Concat({Bytes(500, 0x20), MarkerBytes(), Bytes(379, 0x20)});
  const std::string encrypted = "error 6002";
  const struct {
    const char* name;
    Bytes bytes;
    std::string answer;
  } rows[] = {
      {"2004, data encrypted", Concat({DrawingStart("AC1018", 0x0001), rest}), encrypted},
      {"2018, data and properties encrypted", Concat({DrawingStart("AC1032", 0x0003), rest}),
       encrypted},
      {"2007, data encrypted", Concat({DrawingStart("AC1021", 0x0001), rest}), encrypted},
      {"2010, data encrypted", Concat({DrawingStart("AC1024", 0x0001), rest}), encrypted},
      {"2013, data encrypted", Concat({DrawingStart("AC1027", 0x0001), rest}), encrypted},
      {"2004, encrypted, with the marker", Concat({DrawingStart("AC1018", 0x0001), restWithMarker}),
       "marker at 628"},
      {"2004, only the properties encrypted", Concat({DrawingStart("AC1018", 0x0002), rest}),
       "clean"},
      {"2007, signed, not encrypted", Concat({DrawingStart("AC1021", 0x0030), rest}), "clean"},
      {"2004, no flags", Concat({DrawingStart("AC1018", 0), rest}), "clean"},
      // The 2000 format and older have no security flags: whatever lies at 0x18 is no flag.
      {"2000, the bit set at 0x18", Concat({DrawingStart("AC1015", 0x0001), rest}), "clean"},
      {"R14, the bit set at 0x18", Concat({DrawingStart("AC1014", 0x0001), rest}), "clean"},
      {"not a drawing", Concat({DrawingStart("XC1018", 0x0001), rest}), "clean"},
      // Versions no release has written, and text that only begins like a version.
      {"a later version than any known", Concat({DrawingStart("AC1040", 0x0001), rest}), "clean"},
      {"AC1019, between 2004 and 2007", Concat({DrawingStart("AC1019", 0x0001), rest}), "clean"},
      {"AC2000", Concat({DrawingStart("AC2000", 0x0001), rest}), "clean"},
      {"AC9999", Concat({DrawingStart("AC9999", 0x0001), rest}), "clean"},
      {"a list that begins AC1020", Concat({TextStart("AC1020,widget,3\n", 0x31), rest}), "clean"},
      {"a list that begins AC1018", Concat({TextStart("AC1018,widget,3\n", 0x31), rest}), "clean"},
      {"AC1018 without the zero bytes",
       [&] {
         Bytes bytes = Concat({DrawingStart("AC1018", 0x0001), rest});
         bytes[0x0A] = ' ';
         return bytes;
       }(),
       "clean"},
      {"the file ends inside the flags", DrawingStart("AC1018", 0x0001, 0x1A), "clean"},
      {"the file ends right after the flags", DrawingStart("AC1018", 0x0001, 0x1C), encrypted},
      {"the file ends inside the version", DrawingStart("AC101", std::nullopt, 5), "clean"},
  };
  for (const std::size_t blockSize : {std::size_t{1}, std::size_t{7}, std::size_t{20},
                                      std::size_t{64}, MarkerScanner::DefaultBlockSize}) {
    for (const unsigned stripes : StripeCounts) {
      for (const auto kind : {MemorySource::Kind::File, MemorySource::Kind::Stream}) {
        for (const auto& row : rows) {
          MemorySource source(row.bytes, kind);
          MarkerScanner scanner(blockSize, stripes);
          // Found encrypted once the whole file was read.
          const std::string size = std::to_string(row.bytes.size());
          const std::string expected =
              row.answer != encrypted
                  ? row.answer
                  : row.answer + " after " + size + " bytes" +
                        (kind == MemorySource::Kind::File ? ", size " + size : std::string{});
          EXPECT_EQ(Answer(scanner, source), expected)
              << row.name << ", block " << blockSize << ", stripes " << stripes
              << (kind == MemorySource::Kind::File ? ", file" : ", stream");
        }
      }
    }
  }
  MemorySource source(rows[0].bytes, MemorySource::Kind::File);
  MarkerScanner scanner;
  EXPECT_IN_OUT_ERROR(scanner.ScanSource(source), FileEncrypted, "File is encrypted");
}

TEST(MarkerScanner, ReportsTheDrawingsHeader) {
  Bytes bytes = Concat({DrawingStart("AC1018", 0x0002), Bytes(900, 0x20)});
  bytes[0x24] = 0x40;  // the project's section at 0x1240
  bytes[0x25] = 0x12;
  for (const unsigned stripes : StripeCounts) {
    MemorySource source(bytes, MemorySource::Kind::File);
    MarkerScanner scanner(3, stripes);
    const ScanReport report = scanner.ScanSource(source);
    ASSERT_TRUE(report.drawing) << "stripes " << stripes;
    EXPECT_EQ(report.drawing->version, "AC1018");
    EXPECT_EQ(report.drawing->securityFlags, 0x0002U);
    EXPECT_EQ(report.drawing->projectSectionAddress, 0x1240U);
  }
  MemorySource older(Concat({DrawingStart("AC1015", 0x0001), Bytes(900, 0x20)}),
                     MemorySource::Kind::Stream);
  MarkerScanner scanner;
  const ScanReport report = scanner.ScanSource(older);
  ASSERT_TRUE(report.drawing);
  EXPECT_EQ(report.drawing->version, "AC1015");
  EXPECT_FALSE(report.drawing->securityFlags);
  EXPECT_FALSE(report.drawing->projectSectionAddress);
}

TEST(MarkerScanner, AgreesWithTheReferenceOnRandomInputsBlockSizesStripesAndFailures) {
  std::mt19937 random(4242);
  for (int round = 0; round < 3000; ++round) {
    const Bytes bytes = AdversarialBytes(random, 600);
    const std::size_t blockSize = 1 + random() % 70;
    const unsigned stripes = 1 + random() % 4;
    const auto kind = random() % 2 == 0 ? MemorySource::Kind::File : MemorySource::Kind::Stream;
    MemorySource source(bytes, kind);
    // A third of the sources fail at a random byte: a file's read comes back short there or
    // raises an error; a stream's raises one.
    std::optional<std::size_t> failure;
    int code = DiskError;
    if (!bytes.empty() && random() % 3 == 0) {
      failure = random() % bytes.size();
      if (kind == MemorySource::Kind::File && random() % 2 == 0) {
        source.ShrinkAfter(*failure);
        code = ReadBeyondEndOfFile;
      } else {
        source.FailAt(*failure, code);
      }
    }
    MarkerScanner scanner(blockSize, stripes);
    ASSERT_EQ(Answer(scanner, source), ReferenceAnswer(bytes, failure, code, kind))
        << "round " << round << ", block " << blockSize << ", stripes " << stripes
        << ", failure at " << failure.value_or(bytes.size()) << ", code " << code;
  }
}

}  // namespace
