// DXF drawings, ASCII and binary: the project found in the VBA_PROJECT object's 310 groups
// wherever their boundaries cut the marker, damaged objects, and files that are no DXF.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "scan/EInOutError.h"
#include "scan/MarkerSearch.h"
#include "scan/ScanDrawing.h"
#include "scan/dxf/DxfProject.h"
#include "tests/support/DxfWriter.h"
#include "tests/support/InOutErrorAssertions.h"
#include "tests/support/MemorySource.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VbaProjectWriter.h"

namespace {

std::span<const unsigned char> Bytes(const std::string& text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// A project of one module, as a drawing keeps it: its compound file.
const std::vector<unsigned char>& ProjectBytes() {
  static const std::vector<unsigned char> bytes = [] {
    TestProject project;
    project.modules = {{.name = "ThisDrawing",
                        .kind = TestModuleKind::Document,
                        .source = "Attribute VB_Name = \"ThisDrawing\"\r\nSub A()\r\nEnd Sub\r\n"}};
    return WriteVbaProject(project).bytes;
  }();
  return bytes;
}

std::size_t ProjectMarker() { return FindMarker(ProjectBytes()); }

// A drawing of the given kind whose first 310 group ends `intoMarker` bytes into the marker (0:
// the marker lies whole inside one group).
DxfDrawing Drawing(bool binary, const std::string& lineEnd, std::size_t intoMarker) {
  DxfDrawing drawing{.binary = binary, .lineEnd = lineEnd};
  drawing.project = DxfProjectObject{.bytes = ProjectBytes()};
  drawing.project->firstGroupBytes = intoMarker == 0
                                         ? FirstGroupCuttingMarker(ProjectMarker(), 30)
                                         : FirstGroupCuttingMarker(ProjectMarker(), intoMarker);
  return drawing;
}

ScanReport ScanFile(const std::string& bytes, std::size_t blockSize = 4096, unsigned stripes = 1) {
  const TempFolder folder;
  MarkerScanner scanner(blockSize, stripes);
  return scanner.ScanPath(folder.Write("drawing.dxf", Bytes(bytes)).string());
}

struct LayoutRow {
  const char* name;
  DxfDrawing drawing;
  const char* container;
};

class DxfLayoutTest : public ::testing::TestWithParam<LayoutRow> {};

// Every layout gives the project's bytes whole, the marker where it lies in them.
TEST_P(DxfLayoutTest, FindsTheProjectWhereverTheGroupsCutTheMarker) {
  const LayoutRow& row = GetParam();
  const std::string file = WriteDxf(row.drawing);
  // The file's own bytes do not hold the marker: the plain scan alone would call it clean.
  ASSERT_EQ(FindMarker(Bytes(file)), NoMarker);
  // The scan's reads, watched for the class text, spare the reader a second look: blocks in
  // one stripe or several, the smallest that still show a DXF drawing's first bytes.
  for (const auto& [blockSize, stripes] :
       {std::pair{std::size_t{4096}, 1U}, {512, 3U}, {40, 1U}, {41, 2U}}) {
    const ScanReport report = ScanFile(file, blockSize, stripes);
    EXPECT_EQ(report.outcome, ScanOutcome::MarkerFound);
    EXPECT_FALSE(report.markerOffset);
    ASSERT_TRUE(report.hidden);
    EXPECT_EQ(report.hidden->container, row.container);
    EXPECT_EQ(report.hidden->bytes, ProjectBytes());
    EXPECT_EQ(report.hidden->markerOffset, ProjectMarker());
    EXPECT_EQ(report.hidden->problems, std::vector<std::string>{});
    // Where the object's data begins: its group 100 AcDbVbaProject.
    const std::size_t subclass = row.drawing.binary
                                     ? file.find(std::string("d\0AcDbVbaProject", 16))
                                     : file.find("100" + row.drawing.lineEnd + "AcDbVbaProject");
    EXPECT_EQ(report.hidden->storedAt, subclass);
  }
  // Blocks of any size give the same: the class text and the groups across their boundaries.
  MemorySource source(Bytes(file), MemorySource::Kind::File);
  for (const std::size_t blockSize : {1, 2, 13, 14, 15, 127, 1000}) {
    const auto project =
        FindDxfProjectInBlocks(source, file.size(), Bytes(file.substr(0, 40)), blockSize);
    ASSERT_TRUE(project) << blockSize;
    EXPECT_EQ(project->bytes, ProjectBytes()) << blockSize;
    EXPECT_EQ(project->markerOffset, ProjectMarker()) << blockSize;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, DxfLayoutTest,
    ::testing::Values(LayoutRow{"AsciiCrLfMarkerCutAfterItsFirstByte", Drawing(false, "\r\n", 1),
                                "DXF object VBA_PROJECT"},
                      LayoutRow{"AsciiCrLfMarkerCutInTheMiddle", Drawing(false, "\r\n", 11),
                                "DXF object VBA_PROJECT"},
                      LayoutRow{"AsciiLfMarkerCutBeforeItsLastByte", Drawing(false, "\n", 20),
                                "DXF object VBA_PROJECT"},
                      LayoutRow{"AsciiLfMarkerInOneLine", Drawing(false, "\n", 0),
                                "DXF object VBA_PROJECT"},
                      LayoutRow{"AsciiLowerCaseHex",
                                [] {
                                  DxfDrawing drawing = Drawing(false, "\r\n", 7);
                                  drawing.project->lowerCaseHex = true;
                                  return drawing;
                                }(),
                                "DXF object VBA_PROJECT"},
                      LayoutRow{"AsciiOneByteLines",
                                [] {
                                  DxfDrawing drawing = Drawing(false, "\n", 0);
                                  drawing.project->firstGroupBytes = drawing.project->groupBytes =
                                      1;
                                  return drawing;
                                }(),
                                "DXF object VBA_PROJECT"},
                      LayoutRow{"BinaryMarkerCutAfterItsFirstByte", Drawing(true, "", 1),
                                "binary DXF object VBA_PROJECT"},
                      LayoutRow{"BinaryMarkerCutInTheMiddle", Drawing(true, "", 10),
                                "binary DXF object VBA_PROJECT"},
                      LayoutRow{"BinaryMarkerCutBeforeItsLastByte", Drawing(true, "", 20),
                                "binary DXF object VBA_PROJECT"},
                      LayoutRow{"BinaryManyEntities",
                                [] {
                                  DxfDrawing drawing = Drawing(true, "", 5);
                                  drawing.lines = 400;
                                  return drawing;
                                }(),
                                "binary DXF object VBA_PROJECT"}),
    [](const ::testing::TestParamInfo<LayoutRow>& info) { return std::string(info.param.name); });

// The class text of the object only, not in CLASSES: where a read of the scan ends inside it,
// the watch joins it with the next read.
TEST(DxfProject, FindsTheClassTextAcrossTwoReadsOfTheScan) {
  for (const bool binary : {false, true}) {
    std::string file = WriteDxf(Drawing(binary, "\r\n", 9));
    const std::size_t inClasses = file.find("AcDbVbaProject");
    file[inClasses + 13] = 'T';
    const std::size_t object = file.find("AcDbVbaProject");
    ASSERT_NE(object, std::string::npos);
    for (const std::size_t into : {1, 7, 13}) {
      const ScanReport report = ScanFile(file, object + into, 1);
      ASSERT_TRUE(report.hidden) << binary << " " << into;
      EXPECT_EQ(report.hidden->bytes, ProjectBytes());
    }
  }
}

// A drawing without a project is read once: the scan's reads show that no object is there.
TEST(DxfProject, ADrawingWithoutAProjectIsReadOnce) {
  for (const bool binary : {false, true}) {
    const std::string file = WriteDxf({.binary = binary, .lines = 2000});
    for (const unsigned stripes : {1U, 3U}) {
      MemorySource source(Bytes(file), MemorySource::Kind::File);
      MarkerScanner scanner(4096, stripes);
      EXPECT_EQ(scanner.ScanSource(source).outcome, ScanOutcome::MarkerAbsent);
      // Stripes read the marker's length less one byte past each block.
      EXPECT_LE(source.BytesDelivered(), file.size() + (file.size() / 4096 + 1) * 20)
          << binary << " " << stripes;
    }
  }
}

// An object before the project's, whose bytes hold no marker, is passed over; so is the class
// text among its groups.
TEST(DxfProject, TheFirstObjectWhoseBytesHoldTheMarkerIsTheProject) {
  std::string file = WriteDxf(Drawing(false, "\r\n", 4));
  const std::size_t object = file.find("  0\r\nVBA_PROJECT");
  file.insert(object,
              "  0\r\nVBA_PROJECT\r\n100\r\nAcDbVbaProject\r\n 90\r\n2\r\n310\r\nABCD\r\n"
              "100\r\nAcDbVbaProject\r\n310\r\n5600\r\n");
  const ScanReport report = ScanFile(file);
  ASSERT_TRUE(report.hidden);
  EXPECT_EQ(report.hidden->bytes, ProjectBytes());
  EXPECT_EQ(report.hidden->storedAt, file.find("100\r\nAcDbVbaProject\r\n 90\r\n  "));
}

TEST(DxfProject, AMarkerWholeInOneBinaryChunkIsTheFilesOwn) {
  const std::string file = WriteDxf(Drawing(true, "", 0));
  const std::size_t marker = FindMarker(Bytes(file));
  ASSERT_NE(marker, NoMarker);
  const ScanReport report = ScanFile(file);
  EXPECT_EQ(report.markerOffset, marker);
  EXPECT_FALSE(report.hidden);
}

// What a damaged file gives: the project with a problem, clean, or the error of bytes unseen.
enum class Gives { Project, Clean, Error };

// What the damage does: the verdict, and what --inspect is told.
struct DamageRow {
  const char* name;
  bool binary;
  std::function<void(std::string&)> damage;
  Gives outcome;
  const char* problem;  // the start of the one problem, when the project is found
};

// The offset in an ASCII file of the `index`-th 310 line's value (from 0).
std::size_t HexLine(const std::string& file, std::size_t index) {
  std::size_t at = file.find("\n310\r\n");
  for (std::size_t skipped = 0; skipped < index; ++skipped) {
    at = file.find("\n310\r\n", at + 1);
  }
  return at + 6;
}
// The index of the 310 group that holds the marker's first byte, in a drawing whose group
// boundary falls 10 bytes into the marker.
std::size_t MarkerGroup() {
  const std::size_t marker = ProjectMarker();
  return (marker + 10 - FirstGroupCuttingMarker(marker, 10)) / 127;
}
// The offset of the binary file's `index`-th 310 group's length byte.
std::size_t Chunk(const std::string& file, std::size_t index) {
  std::size_t at = file.find("AcDbVbaProject", file.find("AcDbVbaProject") + 1) + 15 + 6;
  for (std::size_t skipped = 0; skipped < index; ++skipped) {
    at += 3 + static_cast<unsigned char>(file[at + 2]);
  }
  return at + 2;
}

class DxfDamageTest : public ::testing::TestWithParam<DamageRow> {};

TEST_P(DxfDamageTest, IsAProblemWhereTheMarkerIsFoundAndNeverAClaimOnUnseenBytes) {
  const DamageRow& row = GetParam();
  std::string file = WriteDxf(Drawing(row.binary, "\r\n", 10));
  row.damage(file);
  ASSERT_EQ(FindMarker(Bytes(file)), NoMarker);
  if (row.outcome == Gives::Project) {
    const ScanReport report = ScanFile(file);
    EXPECT_EQ(report.outcome, ScanOutcome::MarkerFound);
    ASSERT_TRUE(report.hidden);
    ASSERT_FALSE(report.hidden->problems.empty());
    EXPECT_EQ(report.hidden->problems[0].rfind(row.problem, 0), 0U) << report.hidden->problems[0];
    const std::size_t marker = report.hidden->markerOffset;
    ASSERT_LE(marker + 21, report.hidden->bytes.size());
    EXPECT_EQ(FindMarker(report.hidden->bytes), marker);
  } else if (row.outcome == Gives::Clean) {
    const ScanReport report = ScanFile(file);
    EXPECT_EQ(report.outcome, ScanOutcome::MarkerAbsent);
    EXPECT_FALSE(report.hidden);
  } else {
    EXPECT_IN_OUT_ERROR(ScanFile(file), InvalidNumericInput, "Invalid numeric input");
  }
}

// The lines of the marker, the first 310 line and the one after it, are those a damage aims at.
INSTANTIATE_TEST_SUITE_P(
    Damage, DxfDamageTest,
    ::testing::Values(
        DamageRow{"AsciiBadHexAfterTheMarker", false,
                  [](std::string& file) { file[HexLine(file, MarkerGroup() + 2) + 6] = 'G'; },
                  Gives::Project, "a line of its data at offset"},
        DamageRow{"AsciiOddDigitsAfterTheMarker", false,
                  [](std::string& file) { file.erase(HexLine(file, MarkerGroup() + 3), 1); },
                  Gives::Project, "a line of its data at offset"},
        DamageRow{"AsciiBadHexInTheMarker", false,
                  [](std::string& file) {
                    const std::size_t next = HexLine(file, MarkerGroup() + 1);
                    file[next + 4] = 'x';
                  },
                  Gives::Error, nullptr},
        DamageRow{"AsciiCountTooLarge", false,
                  [](std::string& file) {
                    const std::size_t count =
                        file.find(" 90\r\n", file.find("AcDbVbaProject\r\n 90")) + 5;
                    file.replace(count, file.find('\r', count) - count, "999999");
                  },
                  Gives::Project, "its count says 999999 bytes, its data holds"},
        DamageRow{"AsciiCountNotANumber", false,
                  [](std::string& file) {
                    const std::size_t count =
                        file.find(" 90\r\n", file.find("AcDbVbaProject\r\n 90")) + 5;
                    file.replace(count, file.find('\r', count) - count, "12a");
                  },
                  Gives::Project, "its count at offset"},
        DamageRow{"AsciiCutShortAfterTheMarker", false,
                  [](std::string& file) { file.resize(HexLine(file, MarkerGroup() + 2) + 31); },
                  Gives::Project, "cut short by the end of the file after"},
        DamageRow{"AsciiCutShortInTheMarker", false,
                  [](std::string& file) { file.resize(HexLine(file, MarkerGroup() + 1) + 4); },
                  Gives::Clean, nullptr},
        DamageRow{"BinaryCountTooSmall", true,
                  [](std::string& file) {
                    const std::size_t count = file.find(std::string("AcDbVbaProject\0Z\0", 17), 0);
                    file.replace(count + 17, 4, std::string("\x05\0\0\0", 4));
                  },
                  Gives::Project, "its count says 5 bytes, its data holds"},
        DamageRow{"BinaryCutShortInTheChunkAfterTheMarker", true,
                  [](std::string& file) { file.resize(Chunk(file, MarkerGroup() + 1) + 40); },
                  Gives::Project, "cut short by the end of the file after"},
        DamageRow{"BinaryCutShortInTheMarker", true,
                  [](std::string& file) { file.resize(Chunk(file, MarkerGroup() + 1) + 5); },
                  Gives::Clean, nullptr},
        DamageRow{"BinaryUnknownCodeBeforeTheMarker", true,
                  [](std::string& file) {
                    const std::size_t code = Chunk(file, MarkerGroup() + 1) - 2;
                    file[code] = '\x10';
                    file[code + 1] = '\x27';  // 10000
                  },
                  Gives::Error, nullptr}),
    [](const ::testing::TestParamInfo<DamageRow>& info) { return std::string(info.param.name); });

// Files in which the class text shows without an object that holds the marker.
TEST(DxfProject, IsCleanWithoutAnObjectThatHoldsTheMarker) {
  DxfDrawing noMarker = Drawing(false, "\r\n", 5);
  noMarker.project->bytes.assign(5000, 0x56);
  DxfDrawing binaryNoMarker = noMarker;
  binaryNoMarker.binary = true;
  // The class text as a text entity's value, the marker's bytes in hexadecimal after it.
  std::string inText = WriteDxf({.lines = 2});
  inText.insert(inText.find("  0\r\nENDSEC", inText.find("ENTITIES")),
                "  0\r\nTEXT\r\n  1\r\nAcDbVbaProject\r\n310\r\n"
                "560042004100\r\n");
  for (const std::string& file : {WriteDxf(noMarker), WriteDxf(binaryNoMarker), inText,
                                  WriteDxf({.binary = true}), WriteDxf({})}) {
    const ScanReport report = ScanFile(file);
    EXPECT_EQ(report.outcome, ScanOutcome::MarkerAbsent);
    EXPECT_FALSE(report.hidden);
    MemorySource source(Bytes(file), MemorySource::Kind::File);
    EXPECT_FALSE(FindDxfProjectInBlocks(source, file.size(), Bytes(file.substr(0, 40)), 16));
  }
}

TEST(DxfProject, RecognisesBothKindsByTheirFirstBytes) {
  const struct {
    std::string firstBytes;
    bool ascii;
    bool binary;
  } rows[] = {
      {"  0\r\nSECTION\r\n  2\r\nHEADER\r\n", true, false},
      {"0\nSECTION\n", true, false},
      {" \t0 \t\r\nSECTION \t\r\n", true, false},
      {std::string(BinaryDxfSentinel) + "\0\0SECTION", false, true},
      {"  0\r\nSECTIONS\r\n", false, false},
      {"  0\r\n SECTION\r\n", false, false},
      {"  00\nSECTION\n", false, false},
      {"999\nwritten by hand\n  0\nSECTION\n", false, false},
      {"  0\r\nSECTION", false, false},  // a file that ends there
      {"AutoCAD Binary DXF\r\n\x1a", false, false},
      {"AC1015", false, false},
      {"", false, false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(IsAsciiDxf(Bytes(row.firstBytes)), row.ascii) << row.firstBytes;
    EXPECT_EQ(IsBinaryDxf(Bytes(row.firstBytes)), row.binary) << row.firstBytes;
  }
}

// The reader's own look goes through the same source: a read that fails then is an error.
TEST(DxfProject, AReadThatFailsWhileLookingIsAnError) {
  const std::string file = WriteDxf(Drawing(false, "\n", 3));
  MemorySource source(Bytes(file), MemorySource::Kind::File);
  source.ShrinkAfter(file.size() / 2);
  EXPECT_IN_OUT_ERROR(FindDxfProjectInBlocks(source, file.size(), Bytes(file.substr(0, 40)), 100),
                      ReadBeyondEndOfFile, "Read beyond end of file");
}

}  // namespace
