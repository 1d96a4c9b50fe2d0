// The standard streams on Windows: closed ones get NUL, as POSIX gets /dev/null; a console gets
// UTF-16, anything else UTF-8 bytes.
#include <windows.h>

#include <algorithm>
#include <system_error>

#include "cli/os/StandardStreams.h"

namespace os {

namespace {

HANDLE HandleOf(int descriptor) {
  return ::GetStdHandle(descriptor == StandardError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return ::GetConsoleMode(handle, &mode) != 0;
}

// The text is whole lines (a terminal gets each line at once), so no character is cut in two.
StreamWrite WriteToConsole(HANDLE console, std::string_view text) {
  // Only shown: a byte that is not UTF-8 shows as U+FFFD rather than stopping the output.
  const int length = static_cast<int>(text.size());
  const int needed = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), needed);
  for (std::wstring_view left = wide; !left.empty();) {
    DWORD written = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(left.size(), 16384));
    if (!::WriteConsoleW(console, left.data(), chunk, &written, nullptr)) {
      return StreamWrite{0, false, static_cast<int>(::GetLastError())};
    }
    left.remove_prefix(written);
  }
  return StreamWrite{text.size()};
}

}  // namespace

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

bool IsTerminalStream(int descriptor) { return IsConsole(HandleOf(descriptor)); }

StreamWrite WriteToStream(int descriptor, std::string_view text) {
  const HANDLE handle = HandleOf(descriptor);
  if (IsConsole(handle)) {
    return WriteToConsole(handle, text);
  }
  DWORD written = 0;
  const auto chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1U << 30));
  if (!::WriteFile(handle, text.data(), chunk, &written, nullptr)) {
    const DWORD error = ::GetLastError();
    // The reader of the pipe has gone (ERROR_NO_DATA while it closes, ERROR_BROKEN_PIPE after).
    if (error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE) {
      return StreamWrite{0, true};
    }
    return StreamWrite{0, false, static_cast<int>(error)};
  }
  return StreamWrite{written};
}

std::string StreamFailureText(int failure) { return "Windows error " + std::to_string(failure); }

}  // namespace os
