// UTF-8 (WTF-8 for names) to UTF-16 and back, by the rules in Utf16.h.
#include "text/Utf16.h"

#include <cstddef>
#include <cstdint>

namespace text {
namespace {

// Converts between UTF-8 and UTF-16 in two manners: a strict one for names, in which a lone
// surrogate survives as a three-byte sequence, and one for showing, in which whatever is not text
// becomes U+FFFD. The functions that read UTF-8 take one sequence at a time from FirstSequence and
// drop its length, which is at least 1, so their loops end. AppendUnits and AppendBytes write the
// results, and no state is kept between calls.
constexpr char32_t Replacement = 0xFFFD;

constexpr bool IsSurrogate(char32_t value) { return value >= 0xD800 && value <= 0xDFFF; }
constexpr bool IsHighSurrogate(char32_t value) { return value >= 0xD800 && value <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t value) { return value >= 0xDC00 && value <= 0xDFFF; }

// The sequence at the start of a text: its number and length when it is well-formed (a
// surrogate's number counts as such here), else the length of its longest ill-formed start.
struct Sequence {
  // The defaults describe a byte that starts no sequence: one byte long and ill-formed.
  char32_t value = 0;
  std::size_t length = 1;
  bool wellFormed = false;
};

// `bytes` must not be empty, as the lead is read unchecked. C5 99 gives 5 from the lead, then (5
// << 6) | 0x19 = 0x159.
Sequence FirstSequence(std::string_view bytes) {
  const auto byte = [&](std::size_t index) { return static_cast<std::uint8_t>(bytes[index]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) {
    return {lead, 1, true};
  }
  std::size_t following = 0;
  char32_t value = 0;
  // The range of the second byte; the later ones are all 80..BF.
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    following = 1;
    value = lead & 0x1FU;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    following = 2;
    value = lead & 0x0FU;
    // ED is not narrowed, so ED A0..BF passes as a surrogate's number and each caller decides
    // about it.
    low = lead == 0xE0 ? 0xA0 : 0x80;  // E0 80..9F would be overlong
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    following = 3;
    value = lead & 0x07U;
    low = lead == 0xF0 ? 0x90 : 0x80;   // F0 80..8F would be overlong
    high = lead == 0xF4 ? 0x8F : 0xBF;  // F4 90 and above pass U+10FFFF
  } else {
    return {};  // a continuation byte, C0, C1 or F5..FF: no sequence starts here
  }
  for (std::size_t index = 1; index <= following; ++index) {
    // The offending byte is left out of the length: E2 82 41 gives length 2, and 41 is then read
    // on its own.
    if (index >= bytes.size() || byte(index) < low || byte(index) > high) {
      return {0, index, false};
    }
    value = (value << 6U) | (byte(index) & 0x3FU);
    low = 0x80;
    high = 0xBF;
  }
  return {value, following + 1, true};
}

void AppendUnits(Utf16String& units, char32_t value) {
  if (value < 0x10000) {
    units += static_cast<Utf16Unit>(value);
    return;
  }
  // U+1D11E leaves 0xD11E: the upper ten bits, 0x34, give D834 and the lower ten, 0x11E, give
  // DD1E.
  value -= 0x10000;
  units += static_cast<Utf16Unit>(0xD800 + (value >> 10U));
  units += static_cast<Utf16Unit>(0xDC00 + (value & 0x3FFU));
}

// A surrogate is not refused but written as three bytes, D800 as ED A0 80; callers that show text
// replace it beforehand.
void AppendBytes(std::string& bytes, char32_t value) {
  const auto put = [&](char32_t part) { bytes += static_cast<char>(part); };
  if (value < 0x80) {
    put(value);
  } else if (value < 0x800) {
    put(0xC0 | (value >> 6U));
    put(0x80 | (value & 0x3FU));
  } else if (value < 0x10000) {
    put(0xE0 | (value >> 12U));
    put(0x80 | ((value >> 6U) & 0x3FU));
    put(0x80 | (value & 0x3FU));
  } else {
    put(0xF0 | (value >> 18U));
    put(0x80 | ((value >> 12U) & 0x3FU));
    put(0x80 | ((value >> 6U) & 0x3FU));
    put(0x80 | (value & 0x3FU));
  }
}

}  // namespace

std::string Wtf8FromUtf16(Utf16View units) {
  std::string bytes;
  bytes.reserve(units.size());
  for (std::size_t index = 0; index < units.size(); ++index) {
    const char32_t unit = static_cast<std::uint16_t>(units[index]);
    if (IsHighSurrogate(unit) && index + 1 < units.size()) {
      const char32_t next = static_cast<std::uint16_t>(units[index + 1]);
      if (IsLowSurrogate(next)) {
        // A pair must become one four-byte sequence, since Utf16FromWtf8 refuses the two halves
        // written separately.
        AppendBytes(bytes, 0x10000 + ((unit - 0xD800) << 10U) + (next - 0xDC00));
        ++index;
        continue;
      }
    }
    AppendBytes(bytes, unit);  // a unit of the BMP, or a surrogate without its pair
  }
  return bytes;
}

std::optional<Utf16String> Utf16FromWtf8(std::string_view bytes) {
  Utf16String units;
  // Enough for the whole result: no sequence gives more units than it has bytes.
  units.reserve(bytes.size());
  bool afterHighSurrogate = false;
  while (!bytes.empty()) {
    const Sequence sequence = FirstSequence(bytes);
    // Two halves encoded separately would give the same units as the four-byte form, so two
    // different byte strings would mean one name. Empty input is no failure and gives an empty
    // string.
    if (!sequence.wellFormed || (afterHighSurrogate && IsLowSurrogate(sequence.value))) {
      return std::nullopt;
    }
    AppendUnits(units, sequence.value);
    afterHighSurrogate = IsHighSurrogate(sequence.value);
    bytes.remove_prefix(sequence.length);
  }
  return units;
}

ShownText ShownUtf8(std::u16string_view units) {
  ShownText shown;
  shown.utf8.reserve(units.size());
  for (std::size_t index = 0; index < units.size(); ++index) {
    const char32_t unit = units[index];
    // The index check comes first, so a high surrogate at the very end is replaced rather than
    // read past.
    if (IsHighSurrogate(unit) && index + 1 < units.size() && IsLowSurrogate(units[index + 1])) {
      AppendBytes(shown.utf8, 0x10000 + ((unit - 0xD800) << 10U) + (units[index + 1] - 0xDC00U));
      ++index;
    } else if (IsSurrogate(unit)) {
      AppendBytes(shown.utf8, Replacement);
      shown.replaced = true;
    } else {
      AppendBytes(shown.utf8, unit);
    }
  }
  return shown;
}

ShownText ShownUtf8FromUtf16Le(std::span<const unsigned char> bytes) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  // Written as `at + 1 < size` so that empty input does not wrap below zero and an odd last byte
  // is left for the step after the loop.
  for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
    units += static_cast<char16_t>(bytes[at] | (bytes[at + 1] << 8U));
  }
  ShownText shown = ShownUtf8(units);
  if (bytes.size() % 2 != 0) {
    AppendBytes(shown.utf8, Replacement);
    shown.replaced = true;
  }
  return shown;
}

Utf16String ShownUtf16(std::string_view bytes) {
  Utf16String units;
  units.reserve(bytes.size());
  while (!bytes.empty()) {
    const Sequence sequence = FirstSequence(bytes);
    // Each ill-formed start becomes one U+FFFD, as does a whole three-byte surrogate: E2 82 41 is
    // shown as U+FFFD and "A".
    const bool shown = sequence.wellFormed && !IsSurrogate(sequence.value);
    AppendUnits(units, shown ? sequence.value : Replacement);
    bytes.remove_prefix(sequence.length);
  }
  return units;
}

}  // namespace text
