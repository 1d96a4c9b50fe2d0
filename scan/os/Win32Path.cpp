#include "Win32Path.h"

#include <windows.h>

#include "Win32Errors.h"

namespace os {
namespace {

constexpr std::wstring_view LongPathPrefix = L"\\\\?\\";
constexpr std::wstring_view LongUncPrefix = L"\\\\?\\UNC\\";
constexpr std::wstring_view DevicePrefix = L"\\\\.\\";
constexpr std::wstring_view UncStart = L"\\\\";

}  // namespace

std::wstring WideFromUtf8(std::string_view text) {
  if (text.empty()) {
    return {};
  }
  const int length = static_cast<int>(text.size());
  const int needed =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
  if (needed == 0) {
    RaiseLastError();
  }
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, wide.data(),
                            needed) != needed) {
    RaiseLastError();
  }
  return wide;
}

std::string Utf8FromWide(std::wstring_view text) {
  if (text.empty()) {
    return {};
  }
  const int length = static_cast<int>(text.size());
  const int needed = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length,
                                           nullptr, 0, nullptr, nullptr);
  if (needed == 0) {
    RaiseLastError();
  }
  std::string narrow(static_cast<std::size_t>(needed), '\0');
  if (::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length, narrow.data(),
                            needed, nullptr, nullptr) != needed) {
    RaiseLastError();
  }
  return narrow;
}

std::wstring SystemPath(const std::string& path) {
  // No name at all is a path that leads nowhere, as CreateFileW itself answers.
  if (path.empty()) {
    RaiseSystemError(ERROR_PATH_NOT_FOUND);
  }
  // A NUL would end the name early at the system and so name another file.
  if (path.find('\0') != std::string::npos) {
    RaiseSystemError(ERROR_INVALID_NAME);
  }
  std::wstring wide = WideFromUtf8(path);
  if (wide.starts_with(LongPathPrefix)) {
    return wide;  // already in the system's own form
  }
  DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  std::wstring full;
  for (;;) {
    if (size == 0) {
      RaiseLastError();
    }
    full.resize(size);
    const DWORD written = ::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    if (written < size) {
      full.resize(written);
      break;
    }
    size = written;  // the current folder changed meanwhile and the path grew
  }
  if (full.empty()) {
    RaiseLastError();
  }
  if (full.starts_with(DevicePrefix)) {
    return full;
  }
  if (full.starts_with(UncStart)) {
    return std::wstring(LongUncPrefix) + full.substr(UncStart.size());
  }
  return std::wstring(LongPathPrefix) + full;
}

}  // namespace os
