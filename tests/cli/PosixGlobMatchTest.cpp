// The wildcards of --glob agree with POSIX fnmatch, which vbascan used before it matched them
// itself, on random patterns and names.
#include <fnmatch.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "cli/walk/GlobMatch.h"

namespace {

std::string RandomText(std::mt19937& random, std::string_view alphabet, std::size_t longest) {
  std::string text(random() % (longest + 1), ' ');
  for (char& c : text) {
    c = alphabet[random() % alphabet.size()];
  }
  return text;
}

TEST(GlobMatches, AgreesWithFnmatchOnRandomPatterns) {
  std::mt19937 random(9);
  for (int round = 0; round < 200000; ++round) {
    const std::string pattern = RandomText(random, "ab*?[]!^-\\/.:", 8);
    const std::string subject = RandomText(random, "ab[]-\\/.!", 6);
    const bool expected = ::fnmatch(pattern.c_str(), subject.c_str(), 0) == 0;
    ASSERT_EQ(GlobMatches(pattern, subject), expected)
        << "pattern " << pattern << ", subject " << subject;
  }
}

}  // namespace
