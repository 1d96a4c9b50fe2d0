// How Win32 error numbers become EInOutError: they are the error codes themselves.
#pragma once

#include <windows.h>

namespace os {

// Raises EInOutError with this Win32 error number as its code.
[[noreturn]] void RaiseSystemError(DWORD errorNumber);
// Raises EInOutError with the calling thread's last Win32 error.
[[noreturn]] void RaiseLastError();

}  // namespace os
