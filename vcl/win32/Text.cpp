// UTF-8 and UTF-16 conversion, and lower case by the system's Unicode tables.
#include <windows.h>

#include <stdexcept>

#include "vcl/ProgramTitle.h"
#include "vcl/win32/Utf16.h"

namespace vcl {

namespace win32 {

std::wstring ToUtf16(std::string_view text) {
  if (text.empty()) {
    return {};
  }
  const int size = static_cast<int>(text.size());
  const int length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (length == 0) {
    throw std::invalid_argument("The text is not valid UTF-8");
  }
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length);
  return wide;
}

std::string ToUtf8(std::wstring_view text) {
  if (text.empty()) {
    return {};
  }
  const int size = static_cast<int>(text.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
  return narrow;
}

}  // namespace win32

namespace detail {

std::string LowerCase(std::string_view text) {
  std::wstring wide = win32::ToUtf16(text);
  CharLowerBuffW(wide.data(), static_cast<DWORD>(wide.size()));
  return win32::ToUtf8(wide);
}

}  // namespace detail

}  // namespace vcl
