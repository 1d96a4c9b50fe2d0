// Paths on Win32: the conversion to the system's UTF-16 and the long form the file functions take.
#include "Win32Path.h"

#include <windows.h>

#include <array>
#include <optional>

#include "Win32Errors.h"
#include "scan/EInOutError.h"
#include "text/Utf16.h"

namespace os {
namespace {

constexpr std::wstring_view LongPathPrefix = L"\\\\?\\";
constexpr std::wstring_view LongUncPrefix = L"\\\\?\\UNC\\";
constexpr std::wstring_view DevicePrefix = L"\\\\.\\";
constexpr std::wstring_view UncStart = L"\\\\";

// What GetFullPathNameW makes of CON, CONIN$ and CONOUT$ in any case, also as the last name of a
// path ("C:\data\con.txt" on systems before Windows 11).
bool IsConsole(std::wstring_view fullPath) {
  constexpr std::array<std::wstring_view, 3> Consoles = {L"\\\\.\\CON", L"\\\\.\\CONIN$",
                                                         L"\\\\.\\CONOUT$"};
  for (const std::wstring_view console : Consoles) {
    if (::CompareStringOrdinal(fullPath.data(), static_cast<int>(fullPath.size()), console.data(),
                               static_cast<int>(console.size()), TRUE) == CSTR_EQUAL) {
      return true;
    }
  }
  return false;
}

// The path without one pair of double quotes around the whole of it, and without the blanks
// (spaces, tabs) outside them, as a path pasted with a blank before or after it has: no Windows
// name holds a quote, so those blanks cannot be part of it. A path without the pair is kept as it
// is.
std::string_view Unquoted(std::string_view path) {
  constexpr std::string_view Blanks = " \t";
  const std::size_t first = path.find_first_not_of(Blanks);
  if (first == std::string_view::npos) {
    return path;
  }
  const std::string_view quoted = path.substr(first, path.find_last_not_of(Blanks) - first + 1);
  if (quoted.size() >= 2 && quoted.front() == '"' && quoted.back() == '"') {
    return quoted.substr(1, quoted.size() - 2);
  }
  return path;
}

// `relative` made absolute by the system's rules.
std::wstring FullPath(const std::wstring& relative) {
  std::wstring full;
  DWORD size = MAX_PATH;
  for (;;) {
    full.resize(size);
    // A path of blanks only is no name: the system answers 0 and leaves the last error as it was.
    ::SetLastError(ERROR_SUCCESS);
    const DWORD written = ::GetFullPathNameW(relative.c_str(), size, full.data(), nullptr);
    if (written == 0) {
      const DWORD error = ::GetLastError();
      RaiseSystemError(error != ERROR_SUCCESS ? error : ERROR_PATH_NOT_FOUND);
    }
    if (written < size) {
      full.resize(written);
      return full;
    }
    size = written;  // the room needed, with the NUL; it may grow if the current folder changes
  }
}

}  // namespace

std::wstring WideFromUtf8(std::string_view text) {
  std::optional<std::wstring> wide = text::Utf16FromWtf8(text);
  if (!wide) {
    RaiseSystemError(ERROR_NO_UNICODE_TRANSLATION);
  }
  return *std::move(wide);
}

std::string Utf8FromWide(std::wstring_view text) { return text::Wtf8FromUtf16(text); }

std::wstring CheckedLength(std::wstring systemPath) {
  if (systemPath.size() > LongestSystemPath) {
    RaiseSystemError(ERROR_FILENAME_EXCED_RANGE);
  }
  return systemPath;
}

std::wstring SystemPath(const std::string& quotedPath) {
  const std::string_view path = Unquoted(quotedPath);
  // No name at all is a path that leads nowhere, as CreateFileW itself answers.
  if (path.empty()) {
    RaiseSystemError(ERROR_PATH_NOT_FOUND);
  }
  // A NUL would end the name early at the system and so name another file.
  if (path.find('\0') != std::string::npos) {
    RaiseSystemError(ERROR_INVALID_NAME);
  }
  // Checked before the system reads it too: it would cut a longer one.
  std::wstring wide = CheckedLength(WideFromUtf8(path));
  if (wide.starts_with(LongPathPrefix)) {
    return wide;  // already in the system's own form
  }
  const std::wstring full = FullPath(wide);
  if (full.starts_with(DevicePrefix)) {
    // A read of a console waits for a key, and without a console its open fails: refused alike.
    if (IsConsole(full)) {
      throw EInOutError(FileAccessDenied);
    }
    return CheckedLength(full);
  }
  if (full.starts_with(UncStart)) {
    return CheckedLength(std::wstring(LongUncPrefix) + full.substr(UncStart.size()));
  }
  return CheckedLength(std::wstring(LongPathPrefix) + full);
}

}  // namespace os
