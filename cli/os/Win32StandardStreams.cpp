// The standard streams on Windows: closed ones get NUL, as POSIX gets /dev/null; a console gets
// UTF-16, anything else UTF-8 bytes; the progress line is drawn with the console's functions.
#include <windows.h>

#include <algorithm>
#include <system_error>

#include "cli/os/StandardStreams.h"
#include "text/Utf16.h"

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
  // Only shown: what is not UTF-8 (an unpaired surrogate of a name too) shows as U+FFFD rather
  // than stopping the output.
  const std::wstring wide = text::ShownUtf16(text);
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

namespace {

StreamWrite LastFailure() { return StreamWrite{0, false, static_cast<int>(::GetLastError())}; }

// Blanks the row the cursor is on and puts the cursor at its start, through the console's own
// functions: a console shows escape sequences as text unless it was told to read them, and
// one that was told may still not (Wine's accepts the mode and shows them).
bool BlankCursorRow(HANDLE console, const CONSOLE_SCREEN_BUFFER_INFO& info) {
  const COORD rowStart{0, info.dwCursorPosition.Y};
  DWORD blanked = 0;
  return ::FillConsoleOutputCharacterW(console, L' ', static_cast<DWORD>(info.dwSize.X), rowStart,
                                       &blanked) != 0 &&
         ::SetConsoleCursorPosition(console, rowStart) != 0;
}

}  // namespace

StreamWrite DrawProgressLine(int descriptor, std::string_view text) {
  const HANDLE console = HandleOf(descriptor);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(console, &info) || !BlankCursorRow(console, info)) {
    return LastFailure();
  }
  // One column short of the row, so that the line never wraps onto a row the erase would miss.
  // Cut by bytes at a character's start: a character of several bytes takes one column.
  std::size_t end = std::min(text.size(), static_cast<std::size_t>(std::max(info.dwSize.X - 1, 0)));
  while (end > 0 && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0U) == 0x80U) {
    --end;
  }
  const std::string_view shown = text.substr(0, end);
  if (shown.empty()) {
    return StreamWrite{text.size()};
  }
  const StreamWrite write = WriteToConsole(console, shown);
  return write.failure != 0 ? write : StreamWrite{text.size()};
}

StreamWrite EraseProgressLine(int descriptor) {
  const HANDLE console = HandleOf(descriptor);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(console, &info) || !BlankCursorRow(console, info)) {
    return LastFailure();
  }
  return StreamWrite{};
}

std::string StreamFailureText(int failure) { return "Windows error " + std::to_string(failure); }

}  // namespace os
