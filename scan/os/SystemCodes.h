// Codes and limits of the system that callers need without a call having failed: for paths met in
// bulk (lists of paths), which must be judged without opening each, and for a scan stopped on
// purpose.
#pragma once

#include <cstddef>

namespace os {

// A path of this many bytes or more (UTF-8) can name no file on this system.
extern const std::size_t PathLimit;
// The code of EInOutError for such a path, as an open of it would raise.
int PathTooLongCode();
// The code of EInOutError for a path with a NUL byte in it, which would name another file.
int NulInPathCode();
// The code of EInOutError for an operation cancelled by the program itself.
int CancelledCode();
// The code of EInOutError for what could not be done for want of memory, as when the system
// runs out of it.
int OutOfMemoryCode();

// Whether a backslash separates the names of a path (Windows), so that printed paths must keep
// every backslash as it is.
extern const bool BackslashSeparatesNames;

}  // namespace os
