// Opening a file relative to an open folder: shared by the POSIX file and folder layers only.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>

#include "ByteSource.h"

namespace os {

// Whether the open `descriptor` is on a file system whose files the kernel makes up as they are
// read (/proc, /sys and the like): the size such a file gives is no size, so it is read as a
// stream.
bool SizesHideBytes(int descriptor);

// The file system of an open folder, asked once: an entry on the same device is on it too.
struct FolderFileSystem {
  dev_t device = 0;
  bool sizesHideBytes = false;
};

// Opens the entry `name` of the folder open as `folderDescriptor` (on `folderFileSystem`), as
// OpenReadOnly opens a file, without following a link there unless `followLinks`. `status`
// receives what was opened: a link not followed (or a chain of links that does not end) shows as
// S_IFLNK. Only a regular file is kept open, as a stream where its size is no size; for anything
// else the result is empty, and a pipe is not waited on. Raises EInOutError when the open fails.
std::unique_ptr<ByteSource> OpenRegularFileAt(int folderDescriptor,
                                              const FolderFileSystem& folderFileSystem,
                                              const std::string& name, bool followLinks,
                                              struct stat& status);

}  // namespace os
