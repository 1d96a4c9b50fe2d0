// The test writer's drawings checked against the format's facts, decoded here by hand and not by
// the reader, so that a mistake the writer and the reader shared would still show.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "tests/support/Drawing2004Writer.h"

namespace {

std::uint32_t Get32(const std::vector<unsigned char>& bytes, std::uint64_t at) {
  return static_cast<std::uint32_t>(bytes.at(at)) |
         static_cast<std::uint32_t>(bytes.at(at + 1)) << 8 |
         static_cast<std::uint32_t>(bytes.at(at + 2)) << 16 |
         static_cast<std::uint32_t>(bytes.at(at + 3)) << 24;
}

std::vector<unsigned char> Project(std::size_t size) {
  std::vector<unsigned char> bytes(size);
  for (std::size_t index = 0; index < size; ++index) {
    bytes[index] = static_cast<unsigned char>(index % 253 + 1);
  }
  return bytes;
}

TEST(Drawing2004WriterTest, EncryptsTheHeaderAsRealDrawingsHaveIt) {
  const WrittenDrawing2004 written = WriteDrawing2004({.project = Project(100)});
  // The bytes at 0x80 of every real drawing of these formats: "AcFssFcAJMB" and its NUL, as the
  // generator's sequence encrypts them.
  const std::vector<unsigned char> real = {0x68, 0x40, 0xF8, 0xF7, 0x92, 0x2A,
                                           0xB5, 0xEF, 0x18, 0xDD, 0x0B, 0xF1};
  EXPECT_TRUE(std::equal(real.begin(), real.end(), written.bytes.begin() + 0x80));
  EXPECT_EQ(std::string(written.bytes.begin(), written.bytes.begin() + 6), "AC1018");
  EXPECT_EQ(Get32(written.bytes, 0x28), 0x80U);
  // The project section's address is announced at 0x24, unless the project is orphaned.
  EXPECT_NE(Get32(written.bytes, 0x24), 0U);
  EXPECT_EQ(Get32(WriteDrawing2004({.project = Project(100), .announced = false}).bytes, 0x24), 0U);
}

TEST(Drawing2004WriterTest, LaysTheProjectOutInPagesAsTheFormatDoes) {
  const std::vector<unsigned char> project = Project(0x7400 * 3 + 1000);
  const WrittenDrawing2004 written = WriteDrawing2004({.project = project});
  const std::vector<std::uint64_t>& pages = written.projectPages;
  ASSERT_EQ(pages.size(), 4U);  // 16 + 3 * 0x7400 + 1000 bytes, 0x7400 a page
  // Out of order: the section's last page first in the file, then another section's page, a
  // gap, and the others; every page at 0x100 or after, on 32 bytes.
  EXPECT_LT(pages[3], pages[0]);
  EXPECT_GT(written.otherSectionPage, pages[3]);
  EXPECT_LT(written.otherSectionPage, pages[0]);
  for (const std::uint64_t page : pages) {
    EXPECT_GE(page, 0x100U);
    EXPECT_EQ(page % 32, 0U);
  }
  // Each page header, XORed with 0x4164536B ^ the page's own address, is a data page's of the
  // project's section, with its data's size and place in the section.
  for (std::size_t index = 0; index < pages.size(); ++index) {
    SCOPED_TRACE(index);
    const std::uint32_t mask = 0x4164536BU ^ static_cast<std::uint32_t>(pages[index]);
    EXPECT_EQ(Get32(written.bytes, pages[index]) ^ mask, 0x4163043BU);
    EXPECT_EQ(Get32(written.bytes, pages[index] + 4) ^ mask, 1U);  // the section's number
    const std::uint32_t size = Get32(written.bytes, pages[index] + 8) ^ mask;
    EXPECT_EQ(size, index < 3 ? 0x7400U : 16 + 1000U);
    EXPECT_EQ(Get32(written.bytes, pages[index] + 16) ^ mask, index * 0x7400);
    // The header is not in the clear: no word of it reads as the page's kind.
    EXPECT_NE(Get32(written.bytes, pages[index]), 0x4163043BU);
  }
  // The compound file follows the section's 16-byte prefix in its first page; read forward from
  // there, the file holds the next page's header, not the project, after the first page's data.
  EXPECT_EQ(written.compoundFileAt, pages[0] + 32 + 16);
  const auto first = written.bytes.begin() + static_cast<std::ptrdiff_t>(written.compoundFileAt);
  EXPECT_TRUE(std::equal(project.begin(), project.begin() + 0x7400 - 16, first));
  EXPECT_FALSE(std::equal(project.begin(), project.begin() + 0x7400 + 64, first));
}

TEST(Drawing2004WriterTest, WritesTheMapsAsSystemPagesTheHeaderPointsAt) {
  const WrittenDrawing2004 written = WriteDrawing2004({.project = Project(5000)});
  const std::vector<unsigned char>& bytes = written.bytes;
  // Decrypt the header's second part with the generator, seeded with 1.
  std::vector<unsigned char> header(0x6C);
  std::uint32_t state = 1;
  for (std::size_t index = 0; index < header.size(); ++index) {
    state = state * 0x343FDU + 0x269EC3U;
    header[index] = bytes[0x80 + index] ^ static_cast<unsigned char>(state >> 16);
  }
  EXPECT_EQ(std::string(header.begin(), header.begin() + 12), std::string("AcFssFcAJMB\0", 12));
  // The page map's address, less 0x100; a system page whose kind is in the clear.
  EXPECT_EQ(Get32(header, 0x54) + 0x100U, written.pageMapAt);
  EXPECT_EQ(Get32(bytes, written.pageMapAt), 0x41630E3BU);
  EXPECT_EQ(Get32(bytes, written.pageMapAt + 12), 2U);  // compressed
  EXPECT_EQ(Get32(bytes, written.sectionMapAt), 0x4163003BU);
  // The last page ends the file.
  EXPECT_GT(bytes.size(), written.pageMapAt);
  EXPECT_EQ(bytes.size() % 32, 0U);
}

// The compressor's output opens with a literal run of at least four bytes, in the format's
// length code, and ends with the end mark.
TEST(Drawing2004WriterTest, CompressesWithTheFormatsCodes) {
  const std::vector<unsigned char> text = {'a', 'b', 'c', 'd', 'a', 'b',
                                           'c', 'd', 'a', 'b', 'c', 'd'};
  // "abcd" (0x01: 4 literals), then 8 bytes copied from 4 back: the short form 0x9C 0x00
  // ((8 + 1) << 4 | offset 3 in bits 2-3), then the end mark.
  EXPECT_EQ(CompressLz77Of2004(text),
            (std::vector<unsigned char>{0x01, 'a', 'b', 'c', 'd', 0x9C, 0x00, 0x11, 0x00, 0x00}));
}

}  // namespace
