// The reader of 2007 drawings through the scan: project sections coded and plain, compressed or
// not, in pages out of order, and damaged headers, maps and pages; the format's LZ77 variant.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/MarkerSearch.h"
#include "scan/ScanDrawing.h"
#include "scan/dwg/Drawing2007.h"
#include "scan/dwg/Lz77Of2007.h"
#include "tests/support/Drawing2007Writer.h"
#include "tests/support/MemorySource.h"

namespace {

// A stand-in for a project: a 16-byte prefix, then bytes with the marker at `markerAt` among
// filler that holds broken starts of it (56 00 pairs).
std::vector<unsigned char> ProjectData(std::size_t size, std::size_t markerAt) {
  std::vector<unsigned char> data(size);
  for (std::size_t index = 0; index < size; ++index) {
    data[index] = index % 7 == 0 ? 0x56 : static_cast<unsigned char>((index * 13) & 0x3F);
  }
  const std::string name = "VBA_PROJECT";
  for (std::size_t index = 0; index < name.size(); ++index) {
    data[markerAt + index * 2] = static_cast<unsigned char>(name[index]);
    if (index + 1 < name.size()) {
      data[markerAt + index * 2 + 1] = 0;
    }
  }
  return data;
}

std::vector<unsigned char> Filler(std::size_t size, unsigned char seed) {
  std::vector<unsigned char> data(size);
  for (std::size_t index = 0; index < size; ++index) {
    data[index] = static_cast<unsigned char>((index / 5 + seed) & 0x3F);
  }
  return data;
}

// A drawing with a header section (coded, compressed), a preview (plain), and `project` as the
// project section when given.
Drawing2007Layout DrawingWith(const std::optional<Drawing2007Section>& project) {
  Drawing2007Layout layout;
  layout.sections.push_back({"AcDb:Header", Filler(3000, 1), true, true});
  layout.sections.push_back({"AcDb:Preview", Filler(900, 2), false, false});
  if (project) {
    layout.sections.push_back(*project);
  }
  return layout;
}

ScanReport Scan(const std::vector<unsigned char>& bytes) {
  MemorySource source(bytes, MemorySource::Kind::File);
  MarkerScanner scanner(4096, 1);
  return scanner.ScanSource(source);
}

struct LayoutRow {
  const char* name;
  bool coded;
  bool compressed;
  std::size_t pageSize;
  bool pagesReversed;
  std::uint64_t correction;
  std::size_t markerAt = 1000;
  bool headerStored = false;  // the header's fields not compressed
};

class Drawing2007LayoutTest : public ::testing::TestWithParam<LayoutRow> {};

// Whatever the layout, the scan finds the project in its section, and reports it decoded; in a
// coded page (or a compressed one) the raw bytes do not show the marker.
TEST_P(Drawing2007LayoutTest, FindsTheProjectInItsSection) {
  const LayoutRow& row = GetParam();
  // The marker at 1000: with pages of 1024 bytes it straddles the first two.
  const std::vector<unsigned char> data = ProjectData(5000, row.markerAt);
  Drawing2007Layout layout = DrawingWith(
      Drawing2007Section{ProjectSection2007, data, row.coded, row.compressed, row.pageSize});
  layout.pagesReversed = row.pagesReversed;
  layout.correction = row.correction;
  layout.headerStored = row.headerStored;
  const WrittenDrawing2007 drawing = WriteDrawing2007(layout);
  ASSERT_EQ(FindMarker(drawing.bytes), NoMarker) << "the raw bytes show the marker";

  const ScanReport report = Scan(drawing.bytes);
  EXPECT_EQ(report.outcome, ScanOutcome::MarkerFound);
  EXPECT_FALSE(report.markerOffset);
  ASSERT_TRUE(report.hidden);
  EXPECT_EQ(report.hidden->container, "2007 drawing section AcDb:VBAProject");
  EXPECT_EQ(report.hidden->bytes, data);
  EXPECT_EQ(report.hidden->markerOffset, row.markerAt);
  EXPECT_EQ(report.hidden->problems, std::vector<std::string>{});
  // Where the first of the section's pages lies.
  EXPECT_EQ(report.hidden->storedAt, drawing.sectionPages[2].front().at);
  EXPECT_EQ(report.bytesRead, drawing.bytes.size());
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, Drawing2007LayoutTest,
    ::testing::Values(LayoutRow{"coded", true, false, 0x7400, false, 3},
                      LayoutRow{"coded_pages_of_1024", true, false, 1024, false, 3},
                      LayoutRow{"coded_compressed", true, true, 0x7400, false, 3},
                      LayoutRow{"coded_compressed_pages_of_1024", true, true, 1024, false, 1},
                      LayoutRow{"coded_pages_reversed_after_a_gap", true, false, 1024, true, 2},
                      // Pages of 500 bytes take 512 on disk whether coded (two codewords) or
                      // not: the section's encoding tells them apart.
                      LayoutRow{"coded_pages_of_500", true, false, 500, false, 3},
                      // The padding of stored pages parts a marker across two of them.
                      LayoutRow{"plain_pages_of_500_marker_across_two", false, false, 500, false, 3,
                                990},
                      LayoutRow{"plain_compressed", false, true, 0x7400, false, 3},
                      LayoutRow{"coded_header_stored", true, false, 0x7400, false, 3, 1000, true},
                      LayoutRow{"plain_compressed_pages_reversed", false, true, 700, true, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Drawing2007Test, APlainProjectSectionShowsTheMarkerToTheScanAsBefore) {
  const std::vector<unsigned char> data = ProjectData(5000, 1000);
  const WrittenDrawing2007 drawing =
      WriteDrawing2007(DrawingWith(Drawing2007Section{ProjectSection2007, data, false, false}));
  const ScanReport report = Scan(drawing.bytes);
  EXPECT_EQ(report.outcome, ScanOutcome::MarkerFound);
  EXPECT_EQ(report.markerOffset, drawing.sectionPages[2].front().at + 1000);
  EXPECT_FALSE(report.hidden);
}

TEST(Drawing2007Test, ADrawingWithoutAProjectOrWithAProjectSectionWithoutTheMarkerIsClean) {
  const std::vector<unsigned char> noMarker = Filler(4000, 3);
  for (const auto& project :
       {std::optional<Drawing2007Section>{},
        std::optional<Drawing2007Section>{{ProjectSection2007, noMarker, true, true}},
        std::optional<Drawing2007Section>{{"AcDb:VBAProjectX", ProjectData(3000, 100), true}}}) {
    const ScanReport report = Scan(WriteDrawing2007(DrawingWith(project)).bytes);
    EXPECT_EQ(report.outcome, ScanOutcome::MarkerAbsent) << (project ? project->name : "none");
    EXPECT_FALSE(report.hidden);
  }
}

// Only a drawing of the 2007 format is read as one: the same bytes under another version are
// scanned as they are.
TEST(Drawing2007Test, OnlyA2007DrawingIsReadAsOne) {
  std::vector<unsigned char> bytes =
      WriteDrawing2007(DrawingWith(Drawing2007Section{ProjectSection2007, ProjectData(3000, 99)}))
          .bytes;
  EXPECT_TRUE(Recognises2007(bytes));
  for (const char* version : {"AC1018", "AC1024", "AC1015", "AC1032"}) {
    std::copy_n(version, 6, bytes.begin());
    EXPECT_FALSE(Recognises2007(bytes)) << version;
    EXPECT_EQ(Scan(bytes).outcome, ScanOutcome::MarkerAbsent) << version;
  }
  std::copy_n("AC1021", 6, bytes.begin());
  bytes[8] = 'x';  // no longer the five zero bytes of a drawing's header
  EXPECT_FALSE(Recognises2007(bytes));
}

enum class Expect { Clean, FoundWithProblem, Found };

struct DamageRow {
  const char* name;
  // Damages the drawing; its third section is the project's.
  void (*damage)(WrittenDrawing2007& drawing);
  std::uint32_t projectAddress;
  Expect expect;
  const char* problem;  // a part of the first problem
};

class Drawing2007DamageTest : public ::testing::TestWithParam<DamageRow> {};

// A damaged drawing is never a crash: where its maps can no longer be read and its header names
// no project section, the scan is clean as before; where a project section is named and cannot be
// read whole, the project is reported with what went wrong.
TEST_P(Drawing2007DamageTest, IsReportedAsFarAsItCanBeRead) {
  const DamageRow& row = GetParam();
  Drawing2007Layout layout = DrawingWith(
      Drawing2007Section{ProjectSection2007, ProjectData(5000, 3000), true, true, 1024});
  layout.projectAddress = row.projectAddress;
  WrittenDrawing2007 drawing = WriteDrawing2007(layout);
  row.damage(drawing);
  ASSERT_EQ(FindMarker(drawing.bytes), NoMarker);
  const ScanReport report = Scan(drawing.bytes);
  switch (row.expect) {
    case Expect::Clean:
      EXPECT_EQ(report.outcome, ScanOutcome::MarkerAbsent);
      EXPECT_FALSE(report.hidden);
      break;
    case Expect::Found:
    case Expect::FoundWithProblem:
      EXPECT_EQ(report.outcome, ScanOutcome::MarkerFound);
      ASSERT_TRUE(report.hidden);
      ASSERT_EQ(report.hidden->problems.empty(), row.expect == Expect::Found);
      if (row.expect == Expect::FoundWithProblem) {
        EXPECT_NE(report.hidden->problems.front().find(row.problem), std::string::npos)
            << report.hidden->problems.front();
      }
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Damages, Drawing2007DamageTest,
    ::testing::Values(
        DamageRow{"cut_in_the_header_unnamed", [](WrittenDrawing2007& d) { d.bytes.resize(0x200); },
                  0, Expect::Clean, ""},
        DamageRow{"cut_in_the_header_named", [](WrittenDrawing2007& d) { d.bytes.resize(0x200); },
                  0x480, Expect::FoundWithProblem, "its file header could not be read"},
        // The compressed length, bytes 24 to 27 of the header's data, lies in the first of its
        // three codewords, whose byte j the interleaving puts at 0x80 + j * 3.
        DamageRow{"header_length_too_large",
                  [](WrittenDrawing2007& d) {
                    for (std::size_t index = 0; index < 4; ++index) {
                      d.bytes[0x80 + (24 + index) * 3] = 0x7F;
                    }
                  },
                  0x480, Expect::FoundWithProblem, "exceeds its codewords"},
        DamageRow{"page_map_gone", [](WrittenDrawing2007& d) { d.bytes.resize(d.pageMapAt + 10); },
                  0, Expect::Clean, ""},
        DamageRow{"page_map_garbled_named",
                  [](WrittenDrawing2007& d) {
                    std::fill_n(d.bytes.begin() + static_cast<std::ptrdiff_t>(d.pageMapAt), 60,
                                0x2A);
                  },
                  0x480, Expect::FoundWithProblem, "its page map could not be read"},
        DamageRow{"section_map_garbled_named",
                  [](WrittenDrawing2007& d) {
                    std::fill_n(d.bytes.begin() + static_cast<std::ptrdiff_t>(d.sectionMapAt), 100,
                                0x11);
                  },
                  0x480, Expect::FoundWithProblem, "its section map could not be read"},
        // The section map names the project: what it cannot give is the section's problem.
        DamageRow{"project_page_garbled",
                  [](WrittenDrawing2007& d) {
                    const Written2007Page& page = d.sectionPages[2][2];
                    std::fill_n(d.bytes.begin() + static_cast<std::ptrdiff_t>(page.at),
                                static_cast<std::ptrdiff_t>(page.size), 0xFF);
                  },
                  0, Expect::FoundWithProblem, "page 2 (id "},
        // The maps follow the sections' pages: a file cut in the project's pages loses them.
        DamageRow{"cut_in_the_project_pages_named",
                  [](WrittenDrawing2007& d) { d.bytes.resize(d.sectionPages[2].back().at + 100); },
                  0x480, Expect::FoundWithProblem, "its page map could not be read"}),
    [](const auto& info) { return std::string(info.param.name); });

// The decompressor refuses what would read or write out of bounds, and a writer's output of every
// literal length comes back whole.
TEST(Lz77Of2007Test, RoundTripsEveryRunLengthAndRefusesWhatOverruns) {
  for (std::size_t size = 8; size < 400; ++size) {
    std::vector<unsigned char> data = Filler(size, static_cast<unsigned char>(size));
    for (std::size_t index = 0; index < size; index += 3) {
      data[index] = static_cast<unsigned char>(index * 31);  // literals between the copies
    }
    const std::vector<unsigned char> compressed = Compress2007(data);
    std::vector<unsigned char> back(size);
    ASSERT_EQ(Decompress2007(compressed, back), size) << size;
    ASSERT_EQ(back, data) << size;
  }
  const struct {
    const char* name;
    std::vector<unsigned char> compressed;
    std::size_t room;
  } refused[] = {
      {"cut short", {0x05, 1, 2, 3}, 100},
      {"literals past the room", {0x05, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, 10},
      // 8 literals, then a copy of 3 bytes from 100 back.
      {"copy from before the start", {0x00, 1, 2, 3, 4, 5, 6, 7, 8, 0x33, 0x30}, 100},
      {"opening without literals", {0x20, 0, 0, 0}, 100},
      {"long literal count cut", {0x0F, 0xFF, 0xFF}, 100},
  };
  for (const auto& row : refused) {
    std::vector<unsigned char> out(row.room);
    EXPECT_THROW(Decompress2007(row.compressed, out), EDamaged2007) << row.name;
  }
}

}  // namespace
