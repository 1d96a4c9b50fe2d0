// Control and bidirectional format characters escaped for the line modes; backslashes that would
// read as escapes doubled.
#include "cli/report/EscapedText.h"

#include <algorithm>

#include "scan/os/SystemCodes.h"

namespace {

void AppendHexByte(std::string& printed, unsigned char byte) {
  constexpr std::string_view Digits = "0123456789abcdef";
  printed += "\\x";
  printed += Digits[byte >> 4U];
  printed += Digits[byte & 0x0FU];
}

// How many bytes at the start of `text` form a character printed escaped: 0 for none; 1 for a
// control character; 2 for a C1 control (U+0080 to U+009F) or the Arabic letter mark U+061C; 3
// for the other characters that change the order or the lines a line displays in: the marks
// U+200E and U+200F, the line and paragraph separators U+2028 and U+2029, the embeddings and
// overrides U+202A to U+202E and the isolates U+2066 to U+2069.
std::size_t ControlLength(std::string_view text) {
  const auto byte = static_cast<unsigned char>(text.front());
  if (byte < 0x20U || byte == 0x7FU) {
    return 1;
  }
  const auto at = [text](std::size_t index) {
    return index < text.size() ? static_cast<unsigned char>(text[index]) : 0U;
  };
  if (byte == 0xC2U) {
    return at(1) >= 0x80U && at(1) <= 0x9FU ? 2 : 0;
  }
  if (byte == 0xD8U) {
    return at(1) == 0x9CU ? 2 : 0;
  }
  if (byte == 0xE2U && at(1) == 0x80U) {
    const unsigned third = at(2);
    return third == 0x8EU || third == 0x8FU || (third >= 0xA8U && third <= 0xAEU) ? 3 : 0;
  }
  if (byte == 0xE2U && at(1) == 0x81U) {
    return at(2) >= 0xA6U && at(2) <= 0xA9U ? 3 : 0;
  }
  return 0;
}

void AppendEscape(std::string& printed, std::string_view control) {
  switch (control.front()) {
    case '\n':
      printed += "\\n";
      return;
    case '\r':
      printed += "\\r";
      return;
    case '\t':
      printed += "\\t";
      return;
    default:
      for (const char byte : control) {
        AppendHexByte(printed, static_cast<unsigned char>(byte));
      }
  }
}

// Whether a backslash printed before the rest `next` would read as the start of an escape: the
// rest prints as an escape or a backslash, or starts with a letter that follows one in an escape.
bool BackslashNeedsDoubling(std::string_view next) {
  if (next.empty()) {
    return false;
  }
  const char c = next.front();
  return c == '\\' || c == 'n' || c == 'r' || c == 't' || c == 'x' || ControlLength(next) > 0;
}

// `text` escaped; a backslash that could read as an escape is doubled where `doubleBackslashes`.
std::string Escaped(std::string_view text, bool doubleBackslashes) {
  const bool plain = std::none_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20U || byte == 0x7FU || byte == 0xC2U || byte == 0xD8U || byte == 0xE2U ||
           c == '\\';
  });
  if (plain) {
    return std::string{text};
  }
  std::string printed;
  printed.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::string_view rest = text.substr(at);
    if (const std::size_t control = ControlLength(rest); control > 0) {
      AppendEscape(printed, rest.substr(0, control));
      at += control;
      continue;
    }
    printed += rest.front();
    if (rest.front() == '\\' && doubleBackslashes && BackslashNeedsDoubling(rest.substr(1))) {
      printed += '\\';
    }
    ++at;
  }
  return printed;
}

}  // namespace

std::string EscapedForLine(std::string_view text) {
  // Where a backslash separates folders (Windows), doubling it would change the path shown; no
  // name there can hold a control character, so no escape is mistaken for one.
  return Escaped(text, !os::BackslashSeparatesNames);
}

std::string EscapedProjectText(std::string_view text) { return Escaped(text, true); }
