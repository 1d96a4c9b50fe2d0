// Messages of the file errors and how they are shown.
#include <gtest/gtest.h>

#include <string>

#include "scan/EInOutError.h"

namespace {

TEST(InOutError, MessageFollowsTheCode) {
  const struct {
    int code;
    const char* message;
  } rows[] = {
      {2, "File not found"},          {3, "Invalid filename"},          {4, "Too many open files"},
      {5, "File access denied"},      {100, "Read beyond end of file"}, {101, "Disk full"},
      {106, "Invalid numeric input"}, {6002, "File is encrypted"},      {32, "I/O error 32"},
      {1117, "I/O error 1117"},
  };
  for (const auto& row : rows) {
    const EInOutError error(row.code);
    EXPECT_EQ(error.ErrorCode(), row.code);
    EXPECT_STREQ(error.what(), row.message);
  }
}

TEST(InOutError, DisplayedMessageAddsAFullStopAfterAnythingAboveTheFullStop) {
  const struct {
    const char* message;
    const char* shown;
  } rows[] = {
      {"File not found", "File not found."},  // a letter
      {"I/O error 32", "I/O error 32."},      // a digit
      {"Done.", "Done."},                     // no second full stop
      {"Wait ", "Wait "},                     // a blank is below "."
      {"Stop!", "Stop!"},
      {"(see above)", "(see above)"},
      {"soubor neexistuje ř", "soubor neexistuje ř."},  // the bytes of a non-ASCII character
      {"a/", "a/."},                                    // "/" is the next code after "."
      {"a-", "a-"},                                     // "-" is the code before it
      {"", ""},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(DisplayedMessage(row.message), row.shown) << '"' << row.message << '"';
  }
}

}  // namespace
