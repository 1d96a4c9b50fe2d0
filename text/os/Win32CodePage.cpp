// Code page conversion on Windows: MultiByteToWideChar, then the UTF-8 of text/Utf16.h.
#include <windows.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/CodePage.h"
#include "text/Utf16.h"

namespace text {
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

// One character's bytes as UTF-32: a lead byte of the code page is incomplete alone; else the
// bytes are converted alone, and are invalid where Windows says they are no character.
CharacterBytes Character(std::span<const unsigned char> bytes, unsigned codePage) {
  CharacterBytes character;
  if (bytes.size() == 1 && ::IsDBCSLeadByteEx(codePage, bytes[0]) != 0) {
    character.kind = CharacterBytes::Kind::Incomplete;
    return character;
  }
  std::array<wchar_t, 8> wide{};
  const int length = ::MultiByteToWideChar(
      codePage, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(bytes.data()),
      static_cast<int>(bytes.size()), wide.data(), static_cast<int>(wide.size()));
  if (length <= 0) {
    return character;
  }
  character.kind = CharacterBytes::Kind::Text;
  for (int at = 0; at < length; ++at) {
    const char32_t unit = wide[static_cast<std::size_t>(at)];
    const bool pair = unit >= 0xD800 && unit <= 0xDBFF && at + 1 < length;
    if (pair) {
      ++at;
      const char32_t low = wide[static_cast<std::size_t>(at)];
      character.text += static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
    } else {
      character.text += unit;
    }
  }
  return character;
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

// UTF-8 as UTF-16. Where the bytes are not UTF-8, each byte that begins no valid sequence becomes
// U+FFFD and the next byte is looked at anew, as iconv does on POSIX.
std::wstring WideFromUtf8(std::span<const unsigned char> bytes, bool& replaced) {
  if (auto whole = StrictWide(bytes, CP_UTF8)) {
    return *whole;
  }
  replaced = true;
  std::wstring wide;
  for (std::size_t at = 0; at < bytes.size();) {
    const unsigned char lead = bytes[at];
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    const auto character =
        at + length <= bytes.size() ? StrictWide(bytes.subspan(at, length), CP_UTF8) : std::nullopt;
    if (character) {
      wide += *character;
      at += length;
    } else {
      wide += wchar_t{0xFFFD};
      ++at;
    }
  }
  return wide;
}

ConvertedText UnicodeText(std::span<const unsigned char> bytes, unsigned codePage) {
  ConvertedText text;
  if (codePage == CP_UTF8) {
    text.utf8 = Wtf8FromUtf16(WideFromUtf8(bytes, text.replaced));
    return text;
  }
  std::vector<unsigned char> swapped(bytes.begin(), bytes.end());  // UTF-16BE
  for (std::size_t at = 0; at + 1 < swapped.size(); at += 2) {
    std::swap(swapped[at], swapped[at + 1]);
  }
  text.utf8 = Wtf8FromUtf16(WideFromUtf16Le(swapped, text.replaced));
  return text;
}

}  // namespace

ConvertedText Utf8FromCodePage(std::span<const unsigned char> bytes, unsigned codePage) {
  ConvertedText text;
  if (codePage == Utf16LeCodePage) {
    text.utf8 = Wtf8FromUtf16(WideFromUtf16Le(bytes, text.replaced));
    return text;
  }
  const CodePageInfo* page = FindCodePage(codePage);
  const bool single = page != nullptr && (page->form == CodePageForm::SingleByte ||
                                          page->form == CodePageForm::DoubleByte);
  if (page == nullptr || (single && ::IsValidCodePage(codePage) == 0)) {
    text.knownCodePage = false;
    for (const unsigned char byte : bytes) {
      text.replaced = text.replaced || byte >= 0x80;
      text.utf8 +=
          byte < 0x80 ? std::string(1, static_cast<char>(byte)) : std::string(ReplacementCharacter);
    }
    return text;
  }
  // A double-byte code page has no state between characters: text Windows takes whole, holding
  // nothing the walk replaces, is what the walk gives, only sooner.
  if (page->form == CodePageForm::DoubleByte) {
    if (const auto whole = StrictWide(bytes, codePage)) {
      std::string utf8 = Wtf8FromUtf16(*whole);
      if (NothingToReplace(utf8)) {
        text.utf8 = std::move(utf8);
        return text;
      }
    }
  }
  if (single) {
    return Utf8FromCharacters(bytes, *page, [codePage](std::span<const unsigned char> character) {
      return Character(character, codePage);
    });
  }
  return UnicodeText(bytes, codePage);
}

}  // namespace text
