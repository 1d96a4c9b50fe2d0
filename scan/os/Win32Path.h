// Paths and text at the edge of Win32: UTF-8 inside the program, UTF-16 at the system's functions.
#pragma once

#include <string>
#include <string_view>

namespace os {

// Strict conversions: an invalid sequence raises EInOutError (Win32's
// ERROR_NO_UNICODE_TRANSLATION, "I/O error 1113"), never a text that names something else.
std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

// The form of `path` given to the file functions: made absolute by the system's own rules (either
// slash, relative to the current folder) and given the \\?\ prefix, so that paths longer than
// MAX_PATH work. Device names (CON, NUL, \\.\...) stay devices. Raises EInOutError.
std::wstring SystemPath(const std::string& path);

}  // namespace os
