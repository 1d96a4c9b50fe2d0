// UTF-8 and UTF-16 conversion, and lower case by the system's Unicode tables.
#include <windows.h>

#include <optional>
#include <stdexcept>

#include "text/Utf16.h"
#include "vcl/ProgramTitle.h"
#include "vcl/win32/Utf16.h"

namespace vcl {

namespace win32 {

std::wstring ToUtf16(std::string_view text) {
  std::optional<std::wstring> wide = text::Utf16FromWtf8(text);
  if (!wide) {
    throw std::invalid_argument("The text is not valid UTF-8");
  }
  return *std::move(wide);
}

std::string ToUtf8(std::wstring_view text) { return text::Wtf8FromUtf16(text); }

}  // namespace win32

namespace detail {

std::string LowerCase(std::string_view text) {
  std::wstring wide = win32::ToUtf16(text);
  CharLowerBuffW(wide.data(), static_cast<DWORD>(wide.size()));
  return win32::ToUtf8(wide);
}

}  // namespace detail

}  // namespace vcl
