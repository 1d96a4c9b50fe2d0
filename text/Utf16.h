// The programs' UTF-8 to UTF-16 and back: lossless for names, well-formed for shown text.
//
// Names are carried losslessly. A Windows name is any sequence of 16-bit units and may hold a
// surrogate without its pair; inside the programs such a name is WTF-8: well-formed UTF-16 is
// plain UTF-8, and an unpaired surrogate is the three bytes that UTF-8's rule gives its number
// (ED A0 80 to ED BF BF). A name the system lists, or a user types or picks, thus reaches the
// system again as it came, and a name in WTF-8 names only that one file.
//
// Shown text (a console) is well-formed instead: each byte sequence that is not UTF-8, an encoded
// surrogate included, shows as one U+FFFD.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace text {

// A unit of UTF-16: wchar_t where the system's wide text is UTF-16 (Windows), so that its functions
// take the result as it is; char16_t elsewhere.
using Utf16Unit = std::conditional_t<sizeof(wchar_t) == 2, wchar_t, char16_t>;
using Utf16String = std::basic_string<Utf16Unit>;
using Utf16View = std::basic_string_view<Utf16Unit>;

// Lossless, for names and paths: every sequence of units, paired or not, has its WTF-8 form.
std::string Wtf8FromUtf16(Utf16View units);

// Lossless, for names and paths: the units whose WTF-8 form `bytes` is; none when `bytes` is no
// such form (a byte UTF-8 never has, an overlong or cut sequence, a number above U+10FFFF, or a
// pair of surrogates encoded one by one, which Wtf8FromUtf16 never gives), as it can name no file.
std::optional<Utf16String> Utf16FromWtf8(std::string_view bytes);

// UTF-16 that is only shown (the names in a compound file or a VBA project) as well-formed UTF-8:
// each surrogate without its pair becomes U+FFFD, and so does an odd last byte of UTF-16LE bytes;
// `replaced` says whether one did.
struct ShownText {
  std::string utf8;
  bool replaced = false;
};
ShownText ShownUtf8(std::u16string_view units);
ShownText ShownUtf8FromUtf16Le(std::span<const unsigned char> bytes);

// For text that is only shown: UTF-8 with every ill-formed sequence (the longest start of a
// sequence that no byte completes, or one byte) and every encoded surrogate as U+FFFD.
Utf16String ShownUtf16(std::string_view bytes);

}  // namespace text
