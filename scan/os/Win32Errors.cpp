// Win32 error numbers are the codes of EInOutError as they are: 2 File not found, 3 Invalid
// filename, 4 Too many open files, 5 File access denied, and "I/O error N" for any other N.
#include "Win32Errors.h"

#include "SystemCodes.h"
#include "scan/EInOutError.h"

namespace os {

void RaiseSystemError(DWORD errorNumber) {
  // A failure is never reported as the system's "success": one whose cause the system left
  // unsaid reads as such.
  throw EInOutError(
      static_cast<int>(errorNumber != ERROR_SUCCESS ? errorNumber : ERROR_UNIDENTIFIED_ERROR));
}

void RaiseLastError() { RaiseSystemError(::GetLastError()); }

// No path the file functions take is this long: they take at most 32,767 UTF-16 units
// (LongestSystemPath counts them exactly, once converted), and no unit takes more than three bytes
// of UTF-8.
const std::size_t PathLimit = std::size_t{32767} * 3;

int PathTooLongCode() { return ERROR_FILENAME_EXCED_RANGE; }

int NulInPathCode() { return ERROR_INVALID_NAME; }

int CancelledCode() { return ERROR_CANCELLED; }

int OutOfMemoryCode() { return ERROR_NOT_ENOUGH_MEMORY; }

// A backslash and a slash both separate the names of a path.
const bool BackslashSeparatesNames = true;

}  // namespace os
