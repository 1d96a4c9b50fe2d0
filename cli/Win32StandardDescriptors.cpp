// Closed standard handles on Windows get NUL, as POSIX gets /dev/null.
#include <windows.h>

#include <system_error>

#include "cli/StandardDescriptors.h"

void OpenClosedStandardDescriptors() {
  for (const DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    const HANDLE handle = ::GetStdHandle(which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
      continue;
    }
    // Reading it ends at once, and what is written to it goes nowhere.
    const HANDLE nul =
        ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (nul == INVALID_HANDLE_VALUE) {
      throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(),
                              "cannot open NUL on a closed standard handle");
    }
    ::SetStdHandle(which, nul);
  }
}
