// Opening files on Win32: shared by the file and folder layers only.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "ByteSource.h"
#include "Win32Handle.h"

namespace os {

// Opens `systemPath` (see SystemPath) for reading as OpenReadOnly does, with these further
// CreateFileW flags. Raises EInOutError with the Win32 code.
UniqueHandle OpenForReading(const std::wstring& systemPath, DWORD flags);
// The open file on a disk behind `handle` as a ByteSource. Raises EInOutError.
std::unique_ptr<ByteSource> DiskFileOf(UniqueHandle handle);

}  // namespace os
