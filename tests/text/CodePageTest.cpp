// The system's code page conversion: the code pages projects are written in, UTF-16 names, bytes
// that are not text, and code pages the system does not know.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "text/CodePage.h"

namespace {

std::vector<unsigned char> Of(std::string_view text) {
  return std::vector<unsigned char>(text.begin(), text.end());
}

TEST(CodePage, ConvertsTextToUtf8) {
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    unsigned codePage;
    std::string utf8;
    bool replaced;
  };
  const Case cases[] = {
      {"Czech in 1250", Of("P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2"), 1250,
       "P\u0159\u00EDli\u0161 \u017Elu\u0165ou\u010Dk\u00FD k\u016F\u0148", false},
      {"French in 1252", Of("caf\xE9 \x80"), 1252, "caf\u00E9 \u20AC", false},
      {"Japanese in 932", Of("\x93\xFA\x96\x7B"), 932, "\u65E5\u672C", false},
      {"UTF-16LE with a pair",
       {0x56, 0x00, 0xFD, 0x00, 0x3D, 0xD8, 0x00, 0xDE},
       1200,
       "V\u00FD\U0001F600",
       false},
      {"empty", {}, 1250, "", false},
      {"a lead byte alone at the end", Of("ab\x82"), 932, "ab\uFFFD", true},
      {"invalid UTF-8", Of("a\xC3(b"), 65001, "a\uFFFD(b", true},
      {"an unpaired surrogate", {0x41, 0x00, 0x00, 0xD8, 0x42, 0x00}, 1200, "A\uFFFDB", true},
      {"an odd byte of UTF-16", {0x41, 0x00, 0x42}, 1200, "A\uFFFD", true},
      {"a bad lead byte before ASCII", Of("\x82]x"), 932, "\uFFFD]x", true},
      {"a bad lead byte before a byte above 0x7F", Of("\x82\x20\xFDx"), 932, "\uFFFD \uFFFDx",
       true},
      {"undefined bytes of 1252", Of("N\x81\x8D\x8F\x90\x9D"), 1252,
       "N\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", true},
      {"undefined bytes of 1258", Of("N\x81\x8D\x8F\x90\x9D"), 1258,
       "N\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", true},
      {"1258 in the order written", Of("P\x8A\xE8\xF8"), 1258, "P\uFFFD\u00E8\u00F8", true},
      {"a combining mark of 1258 kept apart", Of("A\xCC"), 1258, "A\u0300", false},
      {"EBCDIC 37", Of("\xC1\x81\x40\xF1"), 37, "Aa 1", false},
      {"invalid UTF-8 between valid", Of("\xC3\xA9\xE2\x82\xC3\xA9"), 65001,
       "\u00E9\uFFFD\uFFFD\u00E9", true},
      {"UTF-16BE", {0x00, 0x56, 0x00, 0xFD}, 1201, "V\u00FD", false},
  };
  for (const Case& test : cases) {
    const auto text = text::Utf8FromCodePage(test.bytes, test.codePage);
    EXPECT_TRUE(text.knownCodePage) << test.name;
    EXPECT_EQ(text.utf8, test.utf8) << test.name;
    EXPECT_EQ(text.replaced, test.replaced) << test.name;
  }
}

TEST(CodePage, KeepsAsciiOfACodePageTheSystemDoesNotKnow) {
  // 875 and 20273 are EBCDIC code pages Windows knows but iconv maps otherwise: left out on both.
  for (const unsigned codePage : {0U, 875U, 12345U, 20273U, 65535U}) {
    const auto text = text::Utf8FromCodePage(Of("Module1 \xE9"), codePage);
    EXPECT_FALSE(text.knownCodePage) << codePage;
    EXPECT_TRUE(text.replaced) << codePage;
    EXPECT_EQ(text.utf8, "Module1 \uFFFD") << codePage;
  }
}

std::string Utf8Of(const std::vector<char32_t>& characters) {
  std::string utf8;
  for (const char32_t c : characters) {
    const auto put = [&utf8](char32_t value) { utf8 += static_cast<char>(value); };
    if (c < 0x80) {
      put(c);
    } else if (c < 0x800) {
      put(0xC0 | (c >> 6));
      put(0x80 | (c & 0x3F));
    } else {
      put(0xE0 | (c >> 12));
      put(0x80 | ((c >> 6) & 0x3F));
      put(0x80 | (c & 0x3F));
    }
  }
  return utf8;
}

std::string Hex(const std::string& utf8) {
  std::string hex;
  for (const char byte : utf8) {
    constexpr std::string_view Digits = "0123456789ABCDEF";
    hex += Digits[static_cast<unsigned char>(byte) >> 4U];
    hex += Digits[static_cast<unsigned char>(byte) & 0x0FU];
  }
  return hex;
}

// Each byte above 0x7F of every single- and double-byte code page, between the bytes of "N" and
// "]", against the table the code pages' documented mappings give: the same on every system.
TEST(CodePage, ConvertsEveryByteAsItsDocumentedMappingDefinesIt) {
  std::ifstream table(CODE_PAGE_TABLE);
  ASSERT_TRUE(table) << CODE_PAGE_TABLE;
  std::set<unsigned> checked;
  std::size_t rows = 0;
  std::string mismatches;
  for (std::string line; std::getline(table, line);) {
    if (line.empty() || line.front() == '#') {
      continue;
    }
    std::istringstream fields(line);
    unsigned codePage = 0;
    unsigned byte = 0;
    std::string status;
    fields >> codePage >> std::hex >> byte >> status;
    std::vector<char32_t> characters;
    for (unsigned character = 0; fields >> character;) {
      characters.push_back(character);
    }
    ASSERT_TRUE(status == "ok" || status == "bad") << line;
    const std::vector<unsigned char> bytes{0x4E, static_cast<unsigned char>(byte), 0x5D};
    const auto text = text::Utf8FromCodePage(bytes, codePage);
    const std::string expected = Utf8Of(characters);
    if (!text.knownCodePage || text.utf8 != expected || text.replaced != (status == "bad")) {
      mismatches += std::to_string(codePage) + " " + line.substr(line.find(' ') + 1, 2) + ": " +
                    Hex(text.utf8) + (text.replaced ? " bad" : " ok") +
                    (text.knownCodePage ? "" : " unknown") + ", expected " + Hex(expected) + " " +
                    status + "\n";
    }
    checked.insert(codePage);
    ++rows;
  }
  EXPECT_EQ(mismatches, "");
  // Every code page of single or double bytes has its 128 rows, and no other is in the table.
  std::set<unsigned> converted;
  for (const text::CodePageInfo& page : text::CodePages) {
    if (page.form == text::CodePageForm::SingleByte ||
        page.form == text::CodePageForm::DoubleByte) {
      converted.insert(page.number);
    }
  }
  EXPECT_EQ(checked, converted);
  EXPECT_EQ(rows, converted.size() * 128);
}

}  // namespace
