// Reads the list of paths given with --files-from, one path at a time.
#pragma once

#include <functional>
#include <string>

// Hands each path of the list in `listPath` ("-": standard input) to `each`, in order, without
// holding the whole list; entries are ended by `separator` ('\n' or '\0'), empty ones are passed
// over. Stops when `each` returns false, and then returns false. Raises EInOutError when the list
// cannot be opened or read.
bool ForEachListedPath(const std::string& listPath, char separator,
                       const std::function<bool(std::string&&)>& each);
