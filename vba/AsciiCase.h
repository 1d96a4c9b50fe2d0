// The upper case of ASCII letters, the one case-fold of VBA's names and the start of the compound
// file's, for bytes and UTF-16 code units alike; anything else is left as it is.
#pragma once

namespace vba {

template <typename Unit>
constexpr Unit AsciiUpper(Unit unit) {
  return (unit >= Unit{'a'} && unit <= Unit{'z'}) ? static_cast<Unit>(unit - 'a' + 'A') : unit;
}

}  // namespace vba
