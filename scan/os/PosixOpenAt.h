// Opening a file relative to an open folder: shared by the POSIX file and folder layers only.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>

#include "ByteSource.h"

namespace os {

// Opens the entry `name` of the folder open as `folderDescriptor`, as OpenReadOnly opens a file,
// without following a link there unless `followLinks`. `status` receives what was opened: a link
// not followed (or a chain of links that does not end) shows as S_IFLNK. Only a regular file is
// kept open; for anything else the result is empty. Raises EInOutError when the open fails.
std::unique_ptr<ByteSource> OpenRegularFileAt(int folderDescriptor, const std::string& name,
                                              bool followLinks, struct stat& status);

}  // namespace os
