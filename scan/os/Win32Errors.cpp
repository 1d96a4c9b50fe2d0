// Win32 error numbers are the codes of EInOutError as they are: 2 File not found, 3 Invalid
// filename, 4 Too many open files, 5 File access denied, and "I/O error N" for any other N.
#include "Win32Errors.h"

#include "scan/EInOutError.h"

namespace os {

void RaiseSystemError(DWORD errorNumber) { throw EInOutError(static_cast<int>(errorNumber)); }

void RaiseLastError() { RaiseSystemError(::GetLastError()); }

}  // namespace os
