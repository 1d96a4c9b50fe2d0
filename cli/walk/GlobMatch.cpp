// The wildcard matcher of --glob: *, ? and [...] sets, byte by byte.
#include "cli/walk/GlobMatch.h"

#include <array>
#include <cctype>
#include <optional>

namespace {

struct CharacterClass {
  std::string_view name;
  int (*test)(int);
};

constexpr std::array Classes{
    CharacterClass{"alnum", [](int c) { return std::isalnum(c); }},
    CharacterClass{"alpha", [](int c) { return std::isalpha(c); }},
    CharacterClass{"blank", [](int c) { return std::isblank(c); }},
    CharacterClass{"cntrl", [](int c) { return std::iscntrl(c); }},
    CharacterClass{"digit", [](int c) { return std::isdigit(c); }},
    CharacterClass{"graph", [](int c) { return std::isgraph(c); }},
    CharacterClass{"lower", [](int c) { return std::islower(c); }},
    CharacterClass{"print", [](int c) { return std::isprint(c); }},
    CharacterClass{"punct", [](int c) { return std::ispunct(c); }},
    CharacterClass{"space", [](int c) { return std::isspace(c); }},
    CharacterClass{"upper", [](int c) { return std::isupper(c); }},
    CharacterClass{"xdigit", [](int c) { return std::isxdigit(c); }},
};

// Whether `byte` is in the class named at the start of `text` (after "[:"); sets `length` to the
// characters of the name and ":]".
std::optional<bool> InClass(std::string_view text, unsigned char byte, std::size_t& length) {
  const std::size_t end = text.find(":]");
  if (end == std::string_view::npos) {
    return std::nullopt;
  }
  for (const CharacterClass& characterClass : Classes) {
    if (characterClass.name == text.substr(0, end)) {
      length = end + 2;
      // Classes of the C locale: no byte above 127 is in any of them.
      return byte < 128 && characterClass.test(byte) != 0;
    }
  }
  return std::nullopt;
}

// Matches `byte` against the set at the start of `pattern` (after "["). Returns the length of the
// set with its closing "]", or none when the "[" has no "]" and stands for itself.
std::optional<std::size_t> MatchSet(std::string_view pattern, unsigned char byte, bool& matched) {
  std::size_t at = 0;
  const bool negated = at < pattern.size() && (pattern[at] == '!' || pattern[at] == '^');
  if (negated) {
    ++at;
  }
  bool found = false;
  bool first = true;
  for (;;) {
    if (at >= pattern.size()) {
      return std::nullopt;
    }
    auto low = static_cast<unsigned char>(pattern[at]);
    if (low == ']' && !first) {
      matched = found != negated;
      return at + 1;
    }
    first = false;
    if (low == '[' && at + 1 < pattern.size() && pattern[at + 1] == ':') {
      std::size_t length = 0;
      if (const auto in = InClass(pattern.substr(at + 2), byte, length)) {
        found = found || *in;
        at += 2 + length;
        continue;
      }
    }
    if (low == '\\' && at + 1 < pattern.size()) {
      low = static_cast<unsigned char>(pattern[++at]);
    }
    ++at;
    auto high = low;
    if (at + 1 < pattern.size() && pattern[at] == '-' && pattern[at + 1] != ']') {
      high = static_cast<unsigned char>(pattern[at + 1]);
      at += 2;
      if (high == '\\' && at < pattern.size()) {
        high = static_cast<unsigned char>(pattern[at++]);
      }
    }
    found = found || (low <= byte && byte <= high);
  }
}

}  // namespace

bool GlobMatches(std::string_view pattern, std::string_view subject) {
  std::size_t p = 0;
  std::size_t s = 0;
  // Where to take up again after the last "*": one byte more for the star each time.
  std::optional<std::size_t> starPattern;
  std::size_t starSubject = 0;
  while (s < subject.size()) {
    const auto byte = static_cast<unsigned char>(subject[s]);
    if (p < pattern.size()) {
      const char token = pattern[p];
      if (token == '*') {
        starPattern = ++p;
        starSubject = s;
        continue;
      }
      if (token == '?') {
        ++p;
        ++s;
        continue;
      }
      if (token == '[') {
        bool matched = false;
        if (const auto length = MatchSet(pattern.substr(p + 1), byte, matched)) {
          if (matched) {
            p += 1 + *length;
            ++s;
            continue;
          }
        } else if (byte == '[') {
          ++p;
          ++s;
          continue;
        }
      } else {
        // A "\" at the very end escapes nothing and matches nothing.
        const bool escaped = token == '\\';
        if (escaped && p + 1 == pattern.size()) {
          return false;
        }
        const auto literal = static_cast<unsigned char>(pattern[escaped ? p + 1 : p]);
        if (literal == byte) {
          p += escaped ? 2 : 1;
          ++s;
          continue;
        }
      }
    }
    // No match here: the last star takes one byte more, or there is no match at all.
    if (!starPattern) {
      return false;
    }
    p = *starPattern;
    s = ++starSubject;
  }
  while (p < pattern.size() && pattern[p] == '*') {
    ++p;
  }
  return p == pattern.size();
}
