// The reader of a drawing's pages of the 2004 format, on drawings the test writer lays out as the
// format does: the project's section assembled whatever the pages' order, and every kind of
// damage refused as damage, never read past the file.
#include <gtest/gtest.h>

#include <numeric>

#include "scan/dwg/DamagedDrawing.h"
#include "scan/dwg/Lz77Of2004.h"
#include "scan/dwg/Pages2004.h"
#include "tests/support/Drawing2004Writer.h"
#include "tests/support/MemorySource.h"
#include "tests/support/RowName.h"

namespace {

template <typename Row>
std::string NameOf(const testing::TestParamInfo<Row>& info) {
  return RowName(info.param.name);
}

constexpr std::uint64_t Most = std::uint64_t{64} << 20U;

// Bytes that stand for a compound file: no byte of the reader looks inside it.
std::vector<unsigned char> Pattern(std::size_t size) {
  std::vector<unsigned char> bytes(size);
  for (std::size_t index = 0; index < size; ++index) {
    bytes[index] = static_cast<unsigned char>(index * 7 + index / 251);
  }
  return bytes;
}

std::vector<unsigned char> SectionOf(const std::vector<unsigned char>& project) {
  std::vector<unsigned char> section(16, 0);
  section.insert(section.end(), project.begin(), project.end());
  return section;
}

std::optional<dwg::Section2004> Read(const std::vector<unsigned char>& bytes) {
  MemorySource file(bytes, MemorySource::Kind::File);
  return dwg::ReadSection2004(file, "AcDb:VBAProject", Most);
}

struct LayoutRow {
  const char* name;
  TestDrawing2004 drawing;
};

class SectionLayoutTest : public testing::TestWithParam<LayoutRow> {};

TEST_P(SectionLayoutTest, AssemblesTheSectionByItsPagesOffsets) {
  TestDrawing2004 drawing = GetParam().drawing;
  drawing.project = Pattern(drawing.project.size());
  const WrittenDrawing2004 written = WriteDrawing2004(drawing);
  const std::optional<dwg::Section2004> section = Read(written.bytes);
  ASSERT_TRUE(section);
  EXPECT_EQ(section->data, SectionOf(drawing.project));
  // The section's byte 16, the compound file's first, lies where the writer put it.
  EXPECT_EQ(section->FileOffsetOf(16), written.compoundFileAt);
  // The last byte lies in the last page of the section, after its header.
  EXPECT_EQ(section->FileOffsetOf(section->data.size() - 1),
            written.projectPages.back() + 32 + (section->data.size() - 1) % drawing.pageData);
  EXPECT_EQ(section->FileOffsetOf(section->data.size()), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, SectionLayoutTest,
    testing::Values(
        LayoutRow{"OnePage", {.project = std::vector<unsigned char>(3000)}},
        // Five pages, the last first in the file, another section's page and a free gap after it.
        LayoutRow{"SeveralPagesOutOfOrder",
                  {.project = std::vector<unsigned char>(0x7400 * 4 + 99)}},
        LayoutRow{"SeveralPagesInOrder",
                  {.project = std::vector<unsigned char>(0x7400 * 2),
                   .pagesReversed = false,
                   .otherSectionBetween = false,
                   .gapBytes = 0}},
        // Small pages: the section's page size is the section's own.
        LayoutRow{
            "SmallPages",
            {.version = "AC1032", .project = std::vector<unsigned char>(5000), .pageData = 512}},
        LayoutRow{"GapsAroundThePages",
                  {.version = "AC1024",
                   .project = std::vector<unsigned char>(40000),
                   .leadingGap = std::vector<unsigned char>(5000, 1),
                   .trailingGap = std::vector<unsigned char>(777, 2)}}),
    NameOf<LayoutRow>);

TEST(SectionTest, ADrawingWithoutTheSectionHasNone) {
  EXPECT_EQ(Read(WriteDrawing2004({}).bytes), std::nullopt);
}

struct DamageRow {
  const char* name;
  DrawingDamage2004 damage;
  const char* message;  // a part of what the damage says
};

class SectionDamageTest : public testing::TestWithParam<DamageRow> {};

TEST_P(SectionDamageTest, IsDamageAndNoReadPastTheFile) {
  TestDrawing2004 drawing;
  drawing.project = Pattern(0x7400 * 2 + 500);
  drawing.damage = GetParam().damage;
  const WrittenDrawing2004 written = WriteDrawing2004(drawing);
  MemorySource file(written.bytes, MemorySource::Kind::File);
  try {
    dwg::ReadSection2004(file, "AcDb:VBAProject", Most);
    FAIL() << "no damage was found";
  } catch (const dwg::EDamagedDrawing& damage) {
    EXPECT_NE(std::string(damage.what()).find(GetParam().message), std::string::npos)
        << damage.what();
  }
  // Each page is read once at most: the maps and the section's pages, not more than the file.
  EXPECT_LE(file.BytesDelivered(), written.bytes.size());
}

INSTANTIATE_TEST_SUITE_P(
    Damages, SectionDamageTest,
    testing::Values(
        DamageRow{"HeaderInTheClear", DrawingDamage2004::HeaderInTheClear,
                  "does not decrypt to the header's identifier"},
        DamageRow{"PageMapPastTheEnd", DrawingDamage2004::PageMapPastTheEnd,
                  "the page map at offset "},
        DamageRow{"PageHeaderOfOtherAddress", DrawingDamage2004::PageHeaderOfOtherAddress,
                  "has no header of a page of that section there"},
        DamageRow{"PageListedTwice", DrawingDamage2004::PageListedTwice, "is listed twice"},
        DamageRow{"PagesOverlap", DrawingDamage2004::PagesOverlap, "overlap"},
        DamageRow{"SectionLargerThanFile", DrawingDamage2004::SectionLargerThanFile,
                  "more than the file holds"},
        DamageRow{"PageMapOpcodeBroken", DrawingDamage2004::PageMapOpcodeBroken,
                  "an opcode below 0x10"},
        DamageRow{"PageMapClaimsTooMuch", DrawingDamage2004::PageMapClaimsTooMuch,
                  "more than the file can hold"},
        DamageRow{"PagePastTheEnd", DrawingDamage2004::PagePastTheEnd, "past the file's end"}),
    NameOf<DamageRow>);

// The worked forms of the format's compression, each opcode's encoding of length and offset.
struct Lz77Row {
  const char* name;
  std::vector<unsigned char> compressed;
  std::vector<unsigned char> expected;
};

std::vector<unsigned char> Text(const std::string& text) { return {text.begin(), text.end()}; }

class Lz77Test : public testing::TestWithParam<Lz77Row> {};

TEST_P(Lz77Test, DecompressesTheWorkedForms) {
  EXPECT_EQ(dwg::DecompressLz77Of2004(GetParam().compressed, 4096, 0), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, Lz77Test,
    testing::Values(
        // 0x01: four literals; the end mark.
        Lz77Row{"LiteralsThenEnd", {0x01, 'a', 'b', 'c', 'd', 0x11, 0, 0}, Text("abcd")},
        // 0x00 then 0x02: 0x0F + 2 + 3 = 20 literals.
        Lz77Row{"LongLiteralRun",
                [] {
                  std::vector<unsigned char> bytes = {0x00, 0x02};
                  const auto text = Text("abcdefghijklmnopqrst");
                  bytes.insert(bytes.end(), text.begin(), text.end());
                  bytes.insert(bytes.end(), {0x11, 0, 0});
                  return bytes;
                }(),
                Text("abcdefghijklmnopqrst")},
        // 0x50 0x00: a short copy of (5 - 1) = 4 bytes from 1 back; two literals in its low bits.
        Lz77Row{"ShortCopyWithLiterals",
                {0x01, 'a', 'b', 'c', 'd', 0x52, 0x00, 'x', 'y', 0x11, 0, 0},
                Text("abcdddddxy")},
        // 0x44 0x00: offset bits 2-3 give 1, so 2 back; three bytes, overlapping what it writes.
        Lz77Row{"ShortCopyOverlapping",
                {0x01, 'a', 'b', 'c', 'd', 0x44, 0x00, 0x11, 0, 0},
                Text("abcdcdc")},
        // 0x22: a copy of 0x22 - 0x1E = 4 bytes; offset 3 in 14 bits: 4 back; then a run of 4.
        Lz77Row{"MiddleCopy",
                {0x01, 'a', 'b', 'c', 'd', 0x22, 0x0C, 0x00, 0x01, 'w', 'x', 'y', 'z', 0x11, 0, 0},
                Text("abcdabcdwxyz")},
        // 0x20 then 0x01: 0x21 + 1 = 34 bytes from 1 back.
        Lz77Row{"MiddleCopyLong",
                {0x01, 'a', 'b', 'c', 'd', 0x20, 0x01, 0x00, 0x00, 0x11, 0, 0},
                [] {
                  auto text = Text("abcd");
                  text.insert(text.end(), 34, 'd');
                  return text;
                }()},
        // No end mark: the bytes end the stream.
        Lz77Row{"EndOfBytes", {0x01, 'a', 'b', 'c', 'd'}, Text("abcd")}),
    NameOf<Lz77Row>);

TEST(Lz77DamageTest, RefusesWhatTheFormatLacksAndOutputPastItsSize) {
  const std::vector<std::vector<unsigned char>> damaged = {
      {0x01, 'a', 'b', 'c', 'd', 0x05},              // an opcode below 0x10
      {0x01, 'a', 'b', 'c', 'd', 0x50, 0x10},        // a copy from before the start
      {0x0F, 'a', 'b'},                              // a literal run past the bytes
      {0x01, 'a', 'b', 'c', 'd', 0x20, 0x00, 0x00},  // a length cut short
      {0x01, 'a', 'b', 'c', 'd', 0xF0, 0x00, 0xF0, 0x00, 0xF0, 0x00},  // past the size
  };
  for (const auto& bytes : damaged) {
    EXPECT_THROW(dwg::DecompressLz77Of2004(bytes, 30, 0), dwg::EDamagedDrawing);
  }
}

// The writer's compressor and the reader's decompressor agree on text, runs and noise.
TEST(Lz77Test, ReadsWhatTheWritersCompressorWrites) {
  std::vector<unsigned char> data;
  for (int index = 0; index < 3000; ++index) {
    data.push_back(static_cast<unsigned char>(index % 7 == 0 ? index * 31 : 'a' + index % 5));
  }
  data.insert(data.end(), 700, 0);  // a run: a long copy
  for (int index = 0; index < 20000; ++index) {
    data.push_back(static_cast<unsigned char>((index * 2654435761U) >> 13U));
  }
  const std::vector<unsigned char> compressed = CompressLz77Of2004(data);
  EXPECT_LT(compressed.size(), data.size() + data.size() / 8);
  EXPECT_EQ(dwg::DecompressLz77Of2004(compressed, data.size(), 0), data);
}

}  // namespace
