// Text in a Windows code page turned into UTF-8 by the system's own converters, the same way on
// every system: the same code pages, the same text and the same replaced bytes.
#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "text/Utf16.h"

namespace text {

// Windows' number for UTF-16LE text (names go through ShownUtf8 of text/Utf16.h instead).
inline constexpr unsigned Utf16LeCodePage = 1200;

enum class CodePageForm {
  SingleByte,  // each byte is one character
  DoubleByte,  // a character is one byte or a lead byte and the next
  Utf8,
  Utf16Le,
  Utf16Be,
};

struct CodePageInfo {
  unsigned number;        // Windows' number
  std::string_view name;  // glibc's iconv name of the same table
  CodePageForm form;
  bool asciiBased = true;     // bytes 0x00 to 0x7F are ASCII (not so in EBCDIC)
  bool mapsControls = false;  // bytes above 0x7F may stand for C1 controls (ISO 8859, EBCDIC)
  // Bytes the published table leaves undefined that a system maps all the same (Wine, after a
  // later table of Windows, gives 0xCA of 1255 the Hebrew point U+05BA).
  std::string_view undefined = {};
};

// The code pages converted. Others, though a system may know them, are not: both systems must
// give the same text for the same bytes, and these are the ones whose every byte is checked so.
// Left out for that reason: 858 and 1140, which Wine lacks; 21866, 28597 and 28598, which Wine
// maps after older or other tables than iconv; and the EBCDIC pages iconv maps otherwise than
// their published tables (875, 1026, 20273).
inline constexpr CodePageInfo CodePages[] = {
    {37, "CP037", CodePageForm::SingleByte, false, true},
    {437, "CP437", CodePageForm::SingleByte},
    {500, "CP500", CodePageForm::SingleByte, false, true},
    {737, "CP737", CodePageForm::SingleByte},
    {775, "CP775", CodePageForm::SingleByte},
    {850, "CP850", CodePageForm::SingleByte},
    {852, "CP852", CodePageForm::SingleByte},
    {855, "CP855", CodePageForm::SingleByte},
    {857, "CP857", CodePageForm::SingleByte},
    {860, "CP860", CodePageForm::SingleByte},
    {861, "CP861", CodePageForm::SingleByte},
    {862, "CP862", CodePageForm::SingleByte},
    {863, "CP863", CodePageForm::SingleByte},
    {864, "CP864", CodePageForm::SingleByte},
    {865, "CP865", CodePageForm::SingleByte},
    {866, "CP866", CodePageForm::SingleByte},
    {869, "CP869", CodePageForm::SingleByte},
    {874, "CP874", CodePageForm::SingleByte},
    {932, "CP932", CodePageForm::DoubleByte},
    {936, "CP936", CodePageForm::DoubleByte},
    {949, "CP949", CodePageForm::DoubleByte},
    {950, "CP950", CodePageForm::DoubleByte},
    {Utf16LeCodePage, "UTF-16LE", CodePageForm::Utf16Le},
    {1201, "UTF-16BE", CodePageForm::Utf16Be},
    {1250, "CP1250", CodePageForm::SingleByte},
    {1251, "CP1251", CodePageForm::SingleByte},
    {1252, "CP1252", CodePageForm::SingleByte},
    {1253, "CP1253", CodePageForm::SingleByte},
    {1254, "CP1254", CodePageForm::SingleByte},
    {1255, "CP1255", CodePageForm::SingleByte, true, false, "\xCA"},
    {1256, "CP1256", CodePageForm::SingleByte},
    {1257, "CP1257", CodePageForm::SingleByte},
    {1258, "CP1258", CodePageForm::SingleByte},
    {20127, "ASCII", CodePageForm::SingleByte},
    {20866, "KOI8-R", CodePageForm::SingleByte},
    {28591, "ISO-8859-1", CodePageForm::SingleByte, true, true},
    {28592, "ISO-8859-2", CodePageForm::SingleByte, true, true},
    {28593, "ISO-8859-3", CodePageForm::SingleByte, true, true},
    {28594, "ISO-8859-4", CodePageForm::SingleByte, true, true},
    {28595, "ISO-8859-5", CodePageForm::SingleByte, true, true},
    {28596, "ISO-8859-6", CodePageForm::SingleByte, true, true},
    {28599, "ISO-8859-9", CodePageForm::SingleByte, true, true},
    {28603, "ISO-8859-13", CodePageForm::SingleByte, true, true},
    {28605, "ISO-8859-15", CodePageForm::SingleByte, true, true},
    {65001, "UTF-8", CodePageForm::Utf8},
};

// The code page numbered `number`, or none when it is not one of CodePages.
inline const CodePageInfo* FindCodePage(unsigned number) {
  const auto* found =
      std::find_if(std::begin(CodePages), std::end(CodePages),
                   [number](const CodePageInfo& page) { return page.number == number; });
  return found == std::end(CodePages) ? nullptr : found;
}

// Whether a byte above 0x7F that the system turned alone into `character` is one the code page
// leaves undefined. Systems differ there: Windows gives such a byte a C1 control (0x81 in 1252,
// 0x80 in 932) or an ASCII character (0xE9 of 20127 is "i"), and its tables may give one a
// private-use character; iconv refuses it. On both it becomes U+FFFD.
inline bool UndefinedByteCharacter(const CodePageInfo& page, unsigned char byte,
                                   char32_t character) {
  const bool ascii = character < 0x80;
  const bool control = character >= 0x80 && character <= 0x9F;
  const bool privateUse = character >= 0xE000 && character <= 0xF8FF;
  return (ascii && page.asciiBased) || (control && !page.mapsControls) || privateUse ||
         character == 0xFFFD ||
         page.undefined.find(static_cast<char>(byte)) != std::string_view::npos;
}

// Whether a lead byte and the next that the system turned into `text` are no shared character:
// none, or a private-use one (the user-defined characters of 932, 936, 949 and 950, which each
// machine draws its own way and Windows and iconv map differently).
inline bool UndefinedPair(const std::u32string& text) {
  return text.size() != 1 || text[0] == 0xFFFD || (text[0] >= 0xE000 && text[0] <= 0xF8FF);
}

// The UTF-8, and whether some bytes were not text in the code page and became U+FFFD.
struct ConvertedText : ShownText {
  bool knownCodePage = true;  // false: not one of CodePages
};

// What a system's converter made of the bytes of one character.
struct CharacterBytes {
  enum class Kind {
    Text,        // `text` holds the character
    Invalid,     // the bytes are no character of the code page
    Incomplete,  // a lead byte: the character needs the next byte
  };
  Kind kind = Kind::Invalid;
  std::u32string text;
};

inline void AppendUtf8(std::string& utf8, char32_t character) {
  const auto put = [&utf8](unsigned value) { utf8 += static_cast<char>(value); };
  if (character < 0x80) {
    put(character);
  } else if (character < 0x800) {
    put(0xC0 | (character >> 6));
    put(0x80 | (character & 0x3F));
  } else if (character < 0x10000) {
    put(0xE0 | (character >> 12));
    put(0x80 | ((character >> 6) & 0x3F));
    put(0x80 | (character & 0x3F));
  } else {
    put(0xF0 | (character >> 18));
    put(0x80 | ((character >> 12) & 0x3F));
    put(0x80 | ((character >> 6) & 0x3F));
    put(0x80 | (character & 0x3F));
  }
}

// The walk through single- and double-byte text shared by the systems, which differ only in
// `convert(bytes)`: the CharacterBytes of one byte or of a lead byte and the next.
template <class Convert>
ConvertedText Utf8FromCharacters(std::span<const unsigned char> bytes, const CodePageInfo& page,
                                 Convert convert) {
  ConvertedText text;
  text.utf8.reserve(bytes.size());
  // What each byte alone is, found once: its UTF-8, or U+FFFD where it is no text; or a lead byte.
  struct Alone {
    bool lead = false;
    bool replaced = false;
    std::string utf8;
  };
  std::array<std::optional<Alone>, 256> single{};
  const auto replace = [&text] {
    AppendUtf8(text.utf8, 0xFFFD);
    text.replaced = true;
  };
  for (std::size_t at = 0; at < bytes.size();) {
    const unsigned char byte = bytes[at];
    if (byte < 0x80 && page.asciiBased) {
      text.utf8 += static_cast<char>(byte);
      ++at;
      continue;
    }
    auto& alone = single[byte];
    if (!alone) {
      const CharacterBytes character = convert(bytes.subspan(at, 1));
      alone.emplace();
      alone->lead = character.kind == CharacterBytes::Kind::Incomplete;
      alone->replaced = character.kind == CharacterBytes::Kind::Invalid ||
                        (character.kind == CharacterBytes::Kind::Text &&
                         (character.text.size() != 1 ||
                          (byte >= 0x80 && UndefinedByteCharacter(page, byte, character.text[0]))));
      AppendUtf8(alone->utf8, alone->replaced || alone->lead ? 0xFFFD : character.text[0]);
    }
    if (!alone->lead || at + 1 == bytes.size()) {
      text.utf8 += alone->utf8;
      text.replaced = text.replaced || alone->replaced || alone->lead;
      ++at;
      continue;
    }
    const CharacterBytes pair = convert(bytes.subspan(at, 2));
    if (pair.kind == CharacterBytes::Kind::Text && !UndefinedPair(pair.text)) {
      AppendUtf8(text.utf8, pair.text[0]);
      at += 2;
      continue;
    }
    // A lead byte and a byte that does not follow it: the ASCII byte is text of its own.
    replace();
    at += bytes[at + 1] < 0x80 ? std::size_t{1} : std::size_t{2};
  }
  return text;
}

// Whether UTF-8 that a system converted whole holds none of the characters the walk above
// replaces: U+FFFD, C1 controls and private-use characters. Such text of a double-byte code page
// is what the walk gives, which then need not be taken.
inline bool NothingToReplace(std::string_view utf8) {
  for (std::size_t at = 0; at + 1 < utf8.size(); ++at) {
    const auto byte = static_cast<unsigned char>(utf8[at]);
    if (byte != 0xC2 && byte < 0xEE) {
      continue;  // the only leads of what is looked for: C2, EE and EF
    }
    const auto next = static_cast<unsigned char>(utf8[at + 1]);
    const bool control = byte == 0xC2 && next <= 0x9F;
    const bool privateUse = byte == 0xEE || (byte == 0xEF && next <= 0xA3);  // E000 to F8FF
    const bool replacement = byte == 0xEF && next == 0xBF && at + 2 < utf8.size() &&
                             static_cast<unsigned char>(utf8[at + 2]) == 0xBD;
    if (control || privateUse || replacement) {
      return false;
    }
  }
  return true;
}

// `bytes` in Windows code page `codePage` (one of CodePages) as UTF-8. A byte the code page leaves
// undefined becomes U+FFFD. A lead byte that does not begin a character with the next byte
// becomes one U+FFFD; the next byte goes with it unless it is ASCII, which is kept. In UTF-8 and
// UTF-16 each invalid code unit becomes U+FFFD. Single-byte code pages map byte for byte: no
// characters are composed. A code page that is not one of CodePages keeps the ASCII bytes and
// turns every other byte into U+FFFD. Never raises.
ConvertedText Utf8FromCodePage(std::span<const unsigned char> bytes, unsigned codePage);

}  // namespace text
