// Messages of the file errors, how they are shown, and how system errors map onto them.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "scan/EInOutError.h"
#include "scan/os/PosixErrors.h"

namespace {

TEST(InOutError, MessageFollowsTheCode) {
  const struct {
    int code;
    const char* message;
  } rows[] = {
      {2, "File not found"},
      {3, "Invalid filename"},
      {4, "Too many open files"},
      {5, "File access denied"},
      {100, "Read beyond end of file"},
      {101, "Disk full"},
      {106, "Invalid numeric input"},
      {32, "I/O error 32"},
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

TEST(InOutError, SystemErrorsMapOntoTheirConditionsAndNeverOntoAnother) {
  const struct {
    int errorNumber;
    int code;
  } rows[] = {
      {ENOTDIR, InvalidFilename},
      {ENAMETOOLONG, 206},  // ERROR_FILENAME_EXCED_RANGE: too long, not a missing folder
      {EMFILE, TooManyOpenFiles},
      {ENFILE, TooManyOpenFiles},
      {EACCES, FileAccessDenied},
      {EPERM, FileAccessDenied},
      {EIO, 1117},  // EIO is 5 on Linux and is not a denied access
  };
  for (const auto& row : rows) {
    EXPECT_EQ(os::ReadErrorCode(row.errorNumber), row.code) << "errno " << row.errorNumber;
  }
  // Unmapped errors whose numbers equal codes of the table keep clear of them.
  for (const int errorNumber : {ESRCH, ENETDOWN, ENETUNREACH, EISCONN}) {
    const int code = os::ReadErrorCode(errorNumber);
    EXPECT_EQ(code, os::UnmappedErrorBase | errorNumber);
    EXPECT_EQ(EInOutError(code).what(), "I/O error " + std::to_string(code));
  }
}

}  // namespace
