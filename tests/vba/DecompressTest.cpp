// Decompression: the worked examples of the format's documentation, raw chunks, the test
// compressor's output, and containers that break the format or would expand without end.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/OvbaCompressor.h"
#include "tests/support/RowName.h"
#include "vba/Decompress.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A chunk of four bytes that expands to 4096: a literal 'a', then one copy token of 4095 bytes.
Bytes ExpandingChunks(std::size_t count) {
  Bytes container = {0x01};
  for (std::size_t at = 0; at < count; ++at) {
    container.insert(container.end(), {0x03, 0xB0, 0x02, 'a', 0xFC, 0x0F});
  }
  return container;
}

struct WorkedExampleRow {
  const char* name;
  Bytes compressed;
  std::string decompressed;
};

std::vector<WorkedExampleRow> WorkedExampleRows() {
  return {
      {"no compression",
       {0x01, 0x19, 0xB0, 0x00, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x00, 0x69, 0x6A,
        0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x00, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x2E},
       "abcdefghijklmnopqrstuv."},
      {"normal compression",
       {0x01, 0x2F, 0xB0, 0x00, 0x23, 0x61, 0x61, 0x61, 0x62, 0x63, 0x64, 0x65, 0x82,
        0x66, 0x00, 0x70, 0x61, 0x67, 0x68, 0x69, 0x6A, 0x01, 0x38, 0x08, 0x61, 0x6B,
        0x6C, 0x00, 0x20, 0x6D, 0x6E, 0x6F, 0x70, 0x06, 0x71, 0x02, 0x70, 0x04, 0x00,
        0x72, 0x73, 0x74, 0x75, 0x76, 0x10, 0x77, 0x78, 0x79, 0x7A, 0x00, 0x2C},
       "#aaabcdefaaaaghijaaaaaklaaamnopqaaaaaaaaaaaarstuvwxyzaaa"},
      {"maximum compression", {0x01, 0x03, 0xB0, 0x02, 0x61, 0x45, 0x00}, std::string(73, 'a')},
  };
}

void PrintTo(const WorkedExampleRow& row, std::ostream* out) { *out << row.name; }

class WorkedExample : public testing::TestWithParam<WorkedExampleRow> {};

TEST_P(WorkedExample, DecompressesAsTheFormatSays) {
  const WorkedExampleRow& example = GetParam();
  const auto result = vba::Decompress(example.compressed, 1 << 20);
  EXPECT_EQ(result.problem, std::nullopt) << example.name;
  EXPECT_EQ(std::string(result.bytes.begin(), result.bytes.end()), example.decompressed)
      << example.name;
}

INSTANTIATE_TEST_SUITE_P(Rows, WorkedExample, testing::ValuesIn(WorkedExampleRows()),
                         [](const testing::TestParamInfo<WorkedExampleRow>& info) {
                           return RowName(info.param.name);
                         });

TEST(Decompress, CopiesARawChunkAsItIs) {
  Bytes container = {0x01, 0xFF, 0x3F};
  Bytes raw(4096);
  for (std::size_t at = 0; at < raw.size(); ++at) {
    raw[at] = static_cast<unsigned char>(at * 131 + 7);
  }
  container.insert(container.end(), raw.begin(), raw.end());
  const auto result = vba::Decompress(container, 1 << 20);
  EXPECT_EQ(result.problem, std::nullopt);
  EXPECT_EQ(result.bytes, raw);
}

TEST(Decompress, UndoesTheTestCompressorOverManyChunks) {
  // Text that repeats at every distance the offset widths meet, a chunk of noise that only a raw
  // chunk holds, and a short last chunk.
  std::string text;
  for (int line = 0; line < 400; ++line) {
    text += "    Call Draw(" + std::to_string(line * line) + ", \"layer " +
            std::to_string(line % 17) + "\")\r\n";
  }
  std::string noise(4096, '\0');
  unsigned state = 1;
  for (char& letter : noise) {
    state = state * 1103515245U + 12345U;
    letter = static_cast<char>(state >> 24);
  }
  const std::string data = text + noise + "End Sub\r\n";
  const auto compressed = CompressContainer(Of(data));
  EXPECT_LT(compressed.size(), data.size());
  const auto result = vba::Decompress(compressed, 1 << 20);
  EXPECT_EQ(result.problem, std::nullopt);
  EXPECT_EQ(std::string(result.bytes.begin(), result.bytes.end()), data);
}

struct BrokenContainerRow {
  const char* name;
  Bytes container;
  std::size_t cap;
  std::size_t decompressed;  // bytes kept before the fault
  std::string problem;
};

std::vector<BrokenContainerRow> BrokenContainerRows() {
  return {
      {"empty",
       {},
       100,
       0,
       "compressed container ends at byte 0, inside a field of 1 bytes at byte 0"},
      {"no signature byte",
       {0x02, 0x19, 0xB0},
       100,
       0,
       "compressed container does not start with signature byte 01"},
      {"no chunk signature",
       {0x01, 0x00, 0xA0, 0x00},
       100,
       0,
       "chunk at byte 1 has no chunk signature"},
      {"chunk longer than the container",
       {0x01, 0x19, 0xB0, 0x00, 0x61},
       100,
       0,
       "chunk at byte 1 declares 26 bytes; the container holds 2 more"},
      {"header cut in two",
       {0x01, 0x01, 0xB0, 0x00, 0x61, 0x19},
       100,
       1,
       "compressed container ends at byte 6, inside a field of 2 bytes at byte 5"},
      {"copy token cut in two",
       {0x01, 0x02, 0xB0, 0x02, 0x61, 0x45},
       100,
       1,
       "chunk ends at byte 6, inside a field of 2 bytes at byte 5"},
      {"copy before the chunk's start",
       {0x01, 0x02, 0xB0, 0x01, 0x00, 0x00},
       100,
       0,
       "copy token at byte 4 reaches 1 bytes back; its view has 0"},
      {"chunk past 4096 bytes",
       {0x01, 0x03, 0xB0, 0x02, 0x61, 0xFF, 0x0F},
       1 << 20,
       1,
       "a chunk at decompressed byte 0 expands past 4096 bytes"},
      {"past the cap",
       {0x01, 0x03, 0xB0, 0x02, 0x61, 0x45, 0x00},
       10,
       1,
       "decompressed data exceeds the limit of 10 bytes"},
      // 1024 chunks of 6 bytes would make 4 MiB; the cap stops them at 1 MiB.
      {"expands without end", ExpandingChunks(1024), 1 << 20, 1 << 20,
       "decompressed data exceeds the limit of 1048576 bytes"},
  };
}

void PrintTo(const BrokenContainerRow& row, std::ostream* out) { *out << row.name; }

class BrokenContainer : public testing::TestWithParam<BrokenContainerRow> {};

TEST_P(BrokenContainer, StopsWithAProblem) {
  const BrokenContainerRow& test = GetParam();
  const auto result = vba::Decompress(test.container, test.cap);
  EXPECT_EQ(result.problem, test.problem) << test.name;
  EXPECT_EQ(result.bytes.size(), test.decompressed) << test.name;
}

INSTANTIATE_TEST_SUITE_P(Rows, BrokenContainer, testing::ValuesIn(BrokenContainerRows()),
                         [](const testing::TestParamInfo<BrokenContainerRow>& info) {
                           return RowName(info.param.name);
                         });

}  // namespace
