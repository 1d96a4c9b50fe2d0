// Text in a Windows code page turned into UTF-8 by the system's own converters.
#pragma once

#include <span>
#include <string>

namespace os {

// Windows' number for UTF-16LE text, in which directory and Unicode names are written.
inline constexpr unsigned Utf16LeCodePage = 1200;

struct ConvertedText {
  std::string utf8;
  bool knownCodePage = true;  // false: the system has no such code page
  bool replaced = false;      // some bytes were not text in the code page and became U+FFFD
};

// `bytes` in Windows code page `codePage` (1250, 1252, 932, 1200, 65001, ...) as UTF-8. A sequence
// that is not valid in the code page becomes U+FFFD. A code page the system does not know keeps
// the ASCII bytes and turns every other byte into U+FFFD. Never raises.
ConvertedText Utf8FromCodePage(std::span<const unsigned char> bytes, unsigned codePage);

}  // namespace os
