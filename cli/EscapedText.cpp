// Control characters escaped for the line modes; backslashes that would read as escapes doubled.
#include "cli/EscapedText.h"

#include <algorithm>

#include "scan/os/SystemCodes.h"

namespace {

void AppendHexByte(std::string& printed, unsigned char byte) {
  constexpr std::string_view Digits = "0123456789abcdef";
  printed += "\\x";
  printed += Digits[byte >> 4U];
  printed += Digits[byte & 0x0FU];
}

// How many bytes at the start of `text` form a control character: 0, 1, or 2 for a C1 control.
std::size_t ControlLength(std::string_view text) {
  const auto byte = static_cast<unsigned char>(text.front());
  if (byte < 0x20U || byte == 0x7FU) {
    return 1;
  }
  if (byte == 0xC2U && text.size() > 1) {
    const auto second = static_cast<unsigned char>(text[1]);
    return second >= 0x80U && second <= 0x9FU ? 2 : 0;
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

}  // namespace

std::string EscapedForLine(std::string_view text) {
  const bool plain = std::none_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20U || byte == 0x7FU || byte == 0xC2U || c == '\\';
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
    // Where a backslash separates folders (Windows), doubling it would change the path shown;
    // no name there can hold a control character, so no escape is mistaken for one.
    if (rest.front() == '\\' && !os::BackslashSeparatesNames &&
        BackslashNeedsDoubling(rest.substr(1))) {
      printed += '\\';
    }
    ++at;
  }
  return printed;
}
