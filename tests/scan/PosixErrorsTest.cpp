// How Linux error numbers map onto the codes of EInOutError.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "scan/EInOutError.h"
#include "scan/os/PosixErrors.h"

namespace {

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
