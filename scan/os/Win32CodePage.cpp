// Code page conversion on Windows: MultiByteToWideChar, then the UTF-16 to UTF-8 of Win32Path.
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "CodePage.h"
#include "Win32Path.h"

namespace os {
namespace {

constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";

// UTF-16LE bytes as UTF-16 text; an odd last byte and unpaired surrogates become U+FFFD.
std::wstring WideFromUtf16Le(std::span<const unsigned char> bytes, bool& replaced) {
  std::wstring wide;
  for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
    wide += static_cast<wchar_t>(bytes[at] | (bytes[at + 1] << 8));
  }
  for (std::size_t at = 0; at < wide.size(); ++at) {
    const bool high = wide[at] >= 0xD800 && wide[at] <= 0xDBFF;
    const bool low = wide[at] >= 0xDC00 && wide[at] <= 0xDFFF;
    const bool nextLow = at + 1 < wide.size() && wide[at + 1] >= 0xDC00 && wide[at + 1] <= 0xDFFF;
    if (high && nextLow) {
      ++at;
    } else if (high || low) {
      wide[at] = 0xFFFD;
      replaced = true;
    }
  }
  if (bytes.size() % 2 != 0) {
    wide += wchar_t{0xFFFD};
    replaced = true;
  }
  return wide;
}

// The bytes as UTF-16, or none when they are not valid text in the code page.
std::optional<std::wstring> StrictWide(std::span<const unsigned char> bytes, unsigned codePage) {
  const auto* input = reinterpret_cast<const char*>(bytes.data());
  const int length = static_cast<int>(bytes.size());
  const int needed =
      ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, input, length, nullptr, 0);
  if (needed == 0) {
    return std::nullopt;
  }
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, input, length, wide.data(), needed);
  return wide;
}

// Windows puts the code page's own default character (U+30FB in 932) where bytes are not text;
// here they become U+FFFD, as on POSIX: each character, of one byte or of a lead byte and the
// next, is converted alone once the whole would not convert.
std::wstring WideFromCodePage(std::span<const unsigned char> bytes, unsigned codePage,
                              bool& replaced) {
  if (auto whole = StrictWide(bytes, codePage)) {
    return *whole;
  }
  replaced = true;
  std::wstring wide;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length =
        ::IsDBCSLeadByteEx(codePage, bytes[at]) != 0 && at + 1 < bytes.size() ? 2 : 1;
    const auto character = StrictWide(bytes.subspan(at, length), codePage);
    wide += character ? *character : std::wstring(1, wchar_t{0xFFFD});
    at += length;
  }
  return wide;
}

}  // namespace

ConvertedText Utf8FromCodePage(std::span<const unsigned char> bytes, unsigned codePage) {
  ConvertedText text;
  if (bytes.empty()) {
    text.knownCodePage = codePage == Utf16LeCodePage || ::IsValidCodePage(codePage) != 0;
    return text;
  }
  if (codePage == Utf16LeCodePage) {
    text.utf8 = Utf8FromWide(WideFromUtf16Le(bytes, text.replaced));
    return text;
  }
  if (::IsValidCodePage(codePage) == 0) {
    text.knownCodePage = false;
    for (const unsigned char byte : bytes) {
      text.replaced = text.replaced || byte >= 0x80;
      text.utf8 +=
          byte < 0x80 ? std::string(1, static_cast<char>(byte)) : std::string(ReplacementCharacter);
    }
    return text;
  }
  text.utf8 = Utf8FromWide(WideFromCodePage(bytes, codePage, text.replaced));
  return text;
}

}  // namespace os
