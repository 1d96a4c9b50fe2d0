// The UTF-8/UTF-16 conversion: names round-trip whatever units they hold, shown text is
// well-formed, and bytes that are no name are refused.
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "text/CodePage.h"
#include "text/Utf16.h"

namespace {

text::Utf16String Units(std::initializer_list<char16_t> units) {
  return {units.begin(), units.end()};
}

TEST(Utf16, NamesRoundTripWhateverUnitsTheyHold) {
  const struct {
    const char* name;
    text::Utf16String units;
    std::string bytes;
    text::Utf16String shown;  // what a console is given for the bytes
  } rows[] = {
      {"nothing", {}, "", {}},
      {"ASCII with a NUL", Units({'a', 0, 'b'}), std::string("a\0b", 3), Units({'a', 0, 'b'})},
      {"Czech: two bytes a unit", Units({'v', 0xFD, 'k', 0x159}), "v\xC3\xBDk\xC5\x99",
       Units({'v', 0xFD, 'k', 0x159})},
      {"three bytes, the top of the BMP", Units({0x20AC, 0xFFFF}), "\xE2\x82\xAC\xEF\xBF\xBF",
       Units({0x20AC, 0xFFFF})},
      {"a pair is one character of four bytes", Units({0xD83D, 0xDE00}), "\xF0\x9F\x98\x80",
       Units({0xD83D, 0xDE00})},
      {"the last character, U+10FFFF", Units({0xDBFF, 0xDFFF}), "\xF4\x8F\xBF\xBF",
       Units({0xDBFF, 0xDFFF})},
      {"an unpaired high surrogate inside", Units({'a', 0xD800, 'b'}),
       "a\xED\xA0\x80"
       "b",
       Units({'a', 0xFFFD, 'b'})},
      {"an unpaired low surrogate", Units({0xDFFF}), "\xED\xBF\xBF", Units({0xFFFD})},
      {"a high surrogate at the end", Units({'x', 0xD83D}), "x\xED\xA0\xBD", Units({'x', 0xFFFD})},
      {"a low before a high is no pair", Units({0xDC00, 0xD800}), "\xED\xB0\x80\xED\xA0\x80",
       Units({0xFFFD, 0xFFFD})},
      {"a high surrogate before a pair", Units({0xD800, 0xD83D, 0xDE00}),
       "\xED\xA0\x80\xF0\x9F\x98\x80", Units({0xFFFD, 0xD83D, 0xDE00})},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(text::Wtf8FromUtf16(row.units), row.bytes);
    EXPECT_EQ(text::Utf16FromWtf8(row.bytes), row.units);
    EXPECT_EQ(text::ShownUtf16(row.bytes), row.shown);
  }
}

TEST(Utf16, BytesThatAreNoNameAreRefusedAndShownWithReplacements) {
  const text::Utf16String R = Units({0xFFFD});
  const struct {
    const char* name;
    std::string bytes;
    text::Utf16String shown;
  } rows[] = {
      {"a byte of another code page", "v\xFDkres", Units({'v', 0xFFFD, 'k', 'r', 'e', 's'})},
      {"a continuation byte alone", "\x80", R},
      {"C0 and C1 start nothing", "\xC0\xAF\xC1\xBF", R + R + R + R},
      {"an overlong three-byte form", "\xE0\x80\xAF", R + R + R},
      {"an overlong four-byte form", "\xF0\x8F\xBF\xBF", R + R + R + R},
      {"a sequence cut at the end is one replacement", "a\xE2\x82", Units({'a', 0xFFFD})},
      {"a sequence cut before ASCII",
       "\xF0\x9F\x98"
       "b",
       Units({0xFFFD, 'b'})},
      {"above U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
      {"F5 and above start nothing", "\xF5\xFF", R + R},
      // The form of another encoding (CESU-8): the pair has one form of its own, four bytes.
      {"a pair encoded as two surrogates", "\xED\xA0\xBD\xED\xB8\x80", R + R},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(text::Utf16FromWtf8(row.bytes), std::nullopt);
    EXPECT_EQ(text::ShownUtf16(row.bytes), row.shown);
  }
}

// A name of a compound file or a project, in UTF-16LE, as it is shown: well-formed UTF-8, and the
// same as the system's converter makes of the bytes as code page 1200.
struct ShownNameRow {
  const char* name;
  std::vector<unsigned char> bytes;
  std::string utf8;
  bool replaced;
};

class ShownName : public testing::TestWithParam<ShownNameRow> {};

TEST_P(ShownName, IsWellFormedUtf8AsCodePage1200Gives) {
  const ShownNameRow& row = GetParam();
  const text::ShownText shown = text::ShownUtf8FromUtf16Le(row.bytes);
  EXPECT_EQ(shown.utf8, row.utf8);
  EXPECT_EQ(shown.replaced, row.replaced);
  const text::ConvertedText converted = text::Utf8FromCodePage(row.bytes, text::Utf16LeCodePage);
  EXPECT_EQ(converted.utf8, row.utf8);
  EXPECT_EQ(converted.replaced, row.replaced);
  if (row.bytes.size() % 2 == 0) {
    std::u16string units;
    for (std::size_t at = 0; at < row.bytes.size(); at += 2) {
      units += static_cast<char16_t>(row.bytes[at] | (row.bytes[at + 1] << 8U));
    }
    EXPECT_EQ(text::ShownUtf8(units).utf8, row.utf8);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Utf16, ShownName,
    testing::Values(
        ShownNameRow{"Empty", {}, "", false},
        ShownNameRow{"Czech", {0x56, 0x00, 0xFD, 0x00, 0x59, 0x01}, "V\u00FD\u0159", false},
        ShownNameRow{"APair", {0x3D, 0xD8, 0x00, 0xDE}, "\U0001F600", false},
        ShownNameRow{"AnUnpairedHigh", {0x41, 0x00, 0x00, 0xD8, 0x42, 0x00}, "A\uFFFDB", true},
        ShownNameRow{"AnUnpairedLow", {0x00, 0xDC, 0x41, 0x00}, "\uFFFDA", true},
        ShownNameRow{"AHighAtTheEnd", {0x41, 0x00, 0x3D, 0xD8}, "A\uFFFD", true},
        ShownNameRow{"AnOddLastByte", {0x41, 0x00, 0x42}, "A\uFFFD", true}),
    [](const testing::TestParamInfo<ShownNameRow>& info) { return std::string(info.param.name); });

}  // namespace
