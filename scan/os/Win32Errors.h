// How Win32 error numbers become EInOutError: they are the error codes themselves.
#pragma once

#include <windows.h>

namespace os {

// Raises EInOutError with this Win32 error number as its code; ERROR_SUCCESS, which a function
// can leave behind when it fails, raises ERROR_UNIDENTIFIED_ERROR (1287) instead.
[[noreturn]] void RaiseSystemError(DWORD errorNumber);
// Raises EInOutError with the calling thread's last Win32 error.
[[noreturn]] void RaiseLastError();

}  // namespace os
