// The wildcards of --glob, matched the same on every platform.
#include <gtest/gtest.h>

#include "cli/walk/GlobMatch.h"

namespace {

TEST(GlobMatches, MatchesAsTheShellDoesByteByByte) {
  const struct {
    const char* pattern;
    const char* subject;
    bool matches;
  } rows[] = {
      {"*.dwg", "plan.dwg", true},
      {"*.dwg", "plan.DWG", false},  // the case counts
      {"*.dwg", ".dwg", true},       // a leading dot is no different
      {"*.dwg", "a/b.dwg", true},    // "*" takes "/" too; FileSelection splits paths itself
      {"*", "", true},
      {"?", "", false},
      {"?", "ř", false},  // two bytes in UTF-8
      {"??", "ř", true},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
      {"*a*a*a*", "aaa", true},
      {"*a*a*a*a", "aaa", false},
      {"[abc].dwg", "b.dwg", true},
      {"[!abc].dwg", "b.dwg", false},
      {"[^abc].dwg", "d.dwg", true},
      {"[a-c]x", "cx", true},
      {"[a-c]x", "dx", false},
      {"[]]", "]", true},  // "]" first in a set is itself
      {"[!]]", "a", true},
      {"[a-]", "-", true},  // "-" last in a set is itself
      {"[[:digit:]]*", "7up", true},
      {"[[:digit:]]*", "up", false},
      {"[[:upper:][:digit:]]", "Q", true},
      {"[", "[", true},  // an open set without "]" is a "["
      {"[ab", "[ab", true},
      {"\\*", "*", true},  // "\" takes the next byte as it is
      {"\\*", "a", false},
      {"[\\]]", "]", true},
      {"výkres*", "výkres 1.dwg", true},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(GlobMatches(row.pattern, row.subject), row.matches)
        << "pattern " << row.pattern << ", subject " << row.subject;
  }
}

}  // namespace
