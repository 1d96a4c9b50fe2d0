// How the system's error numbers are sorted onto the codes of EInOutError.
#pragma once

#include <string>

namespace os {

// Codes for system errors without a clear equivalent: the error number with bit 29 set (the bit
// that marks application-defined codes), so that they never equal a code of their own.
inline constexpr int UnmappedErrorBase = 1 << 29;

// The code for an error of open(), given its errno and the path that was opened.
int OpenErrorCode(int errorNumber, const std::string& path);
// The code for an error of openat() or fstatat() on an entry of an open folder.
int EntryErrorCode(int errorNumber);
// The code for an error of fstat() or read() on an open file.
int ReadErrorCode(int errorNumber);

}  // namespace os
