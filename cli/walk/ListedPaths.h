// Reads the list of paths given with --files-from, one path at a time.
#pragma once

#include <functional>
#include <string>

#include "scan/EInOutError.h"

// Hands each path of the list in `listPath` ("-": standard input) to `each`, in order, without
// holding the whole list; entries are ended by `separator` ('\n' or '\0'), empty ones are passed
// over. An entry that cannot be a path goes to `refuse` with the failure that opening it would
// meet, as soon as that is known (see scan/os/SystemCodes.h): a name too long with its first
// os::PathLimit bytes for one of os::PathLimit bytes or more (the rest of it is read and dropped,
// so memory stays bounded even for a line that never ends), and the code for a NUL in a path for
// a line with a NUL byte in it. A list one path a line is read as the system's text (see
// cli/os/ListedNames.h): on Windows CRs at the end of a line and a byte-order mark at the start of
// the list are dropped, and a line that is not UTF-8 ends the list. Stops when a callback returns
// false, and then returns false. Raises EInOutError when the list cannot be opened or read, or on
// Windows at a line that is not UTF-8 (with a message that says how to write the list).
bool ForEachListedPath(const std::string& listPath, char separator,
                       const std::function<bool(std::string&&)>& each,
                       const std::function<bool(std::string&&, const EInOutError&)>& refuse);
