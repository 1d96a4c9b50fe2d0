// The system's code page conversion: the code pages projects are written in, UTF-16 names, bytes
// that are not text, and code pages the system does not know.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/os/CodePage.h"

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
  };
  for (const Case& test : cases) {
    const auto text = os::Utf8FromCodePage(test.bytes, test.codePage);
    EXPECT_TRUE(text.knownCodePage) << test.name;
    EXPECT_EQ(text.utf8, test.utf8) << test.name;
    EXPECT_EQ(text.replaced, test.replaced) << test.name;
  }
}

TEST(CodePage, KeepsAsciiOfACodePageTheSystemDoesNotKnow) {
  for (const unsigned codePage : {0U, 12345U, 65535U}) {
    const auto text = os::Utf8FromCodePage(Of("Module1 \xE9"), codePage);
    EXPECT_FALSE(text.knownCodePage) << codePage;
    EXPECT_TRUE(text.replaced) << codePage;
    EXPECT_EQ(text.utf8, "Module1 \uFFFD") << codePage;
  }
}

}  // namespace
