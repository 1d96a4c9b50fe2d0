// The one table that sorts Linux error numbers onto the codes of EInOutError.
#include "PosixErrors.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <climits>

#include "SystemCodes.h"
#include "scan/EInOutError.h"

namespace os {
namespace {

struct ErrorRow {
  int errorNumber;
  int code;
};

// Windows error numbers used where they are the clear equivalent of a Linux error.
constexpr int WindowsNotEnoughMemory = 8;         // ERROR_NOT_ENOUGH_MEMORY
constexpr int WindowsBadUnit = 20;                // ERROR_BAD_UNIT
constexpr int WindowsDeviceNotExist = 55;         // ERROR_DEV_NOT_EXIST
constexpr int WindowsInvalidParameter = 87;       // ERROR_INVALID_PARAMETER
constexpr int WindowsFilenameExcedRange = 206;    // ERROR_FILENAME_EXCED_RANGE
constexpr int WindowsFileTooLarge = 223;          // ERROR_FILE_TOO_LARGE
constexpr int WindowsIoDevice = 1117;             // ERROR_IO_DEVICE
constexpr int WindowsCantResolveFilename = 1921;  // ERROR_CANT_RESOLVE_FILENAME

constexpr std::array ErrorTable{
    ErrorRow{ENOTDIR, InvalidFilename},  // a component of the path is a file, not a folder
    ErrorRow{EMFILE, TooManyOpenFiles},  // the process has no file descriptor left
    ErrorRow{ENFILE, TooManyOpenFiles},  // the system has no open file left
    ErrorRow{EACCES, FileAccessDenied},  // no permission to read the file or search a folder
    ErrorRow{EPERM, FileAccessDenied},   // the system forbids the access
    ErrorRow{EISDIR, FileAccessDenied},  // the path names a folder
    ErrorRow{ENAMETOOLONG, WindowsFilenameExcedRange},  // the path or a name in it is too long
    ErrorRow{ELOOP, WindowsCantResolveFilename},        // too many symbolic links on the path
    ErrorRow{ENXIO, WindowsDeviceNotExist},             // a device or socket with nothing behind it
    ErrorRow{ENODEV, WindowsBadUnit},                   // no such device
    ErrorRow{ENOMEM, WindowsNotEnoughMemory},           // the kernel ran out of memory
    ErrorRow{EINVAL, WindowsInvalidParameter},  // the system refused the request's parameters
    ErrorRow{EOVERFLOW, WindowsFileTooLarge},   // the file is too large for the call
    ErrorRow{EFBIG, WindowsFileTooLarge},       // the file is too large for the call
    ErrorRow{EIO, WindowsIoDevice},             // the device failed to deliver the data
};

int MappedCode(int errorNumber) {
  for (const ErrorRow& row : ErrorTable) {
    if (row.errorNumber == errorNumber) {
      return row.code;
    }
  }
  return UnmappedErrorBase | errorNumber;
}

// Whether the folder that would hold the file named by `path` exists.
bool ContainingFolderExists(const std::string& path) {
  const std::size_t separator = path.find_last_of('/');
  if (separator == std::string::npos) {
    return true;  // the current folder
  }
  const std::string folder = separator == 0 ? "/" : path.substr(0, separator);
  struct stat status {};
  return ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

int OpenErrorCode(int errorNumber, const std::string& path) {
  if (errorNumber == ENOENT) {
    // A missing file in an existing folder, or a folder on the path that does not exist.
    return !path.empty() && ContainingFolderExists(path) ? FileNotFound : InvalidFilename;
  }
  return MappedCode(errorNumber);
}

int EntryErrorCode(int errorNumber) {
  // The folder is open, so a missing entry is a missing file.
  return errorNumber == ENOENT ? FileNotFound : MappedCode(errorNumber);
}

int ReadErrorCode(int errorNumber) { return MappedCode(errorNumber); }

// The kernel refuses a path whose length with its closing NUL passes PATH_MAX.
const std::size_t PathLimit = PATH_MAX;

int PathTooLongCode() { return MappedCode(ENAMETOOLONG); }

int NulInPathCode() { return MappedCode(EINVAL); }

int CancelledCode() { return MappedCode(ECANCELED); }

int OutOfMemoryCode() { return MappedCode(ENOMEM); }

// A backslash is a character of a name like any other.
const bool BackslashSeparatesNames = false;

}  // namespace os
