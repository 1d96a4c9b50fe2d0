// Paths and text at the edge of Win32: UTF-8 inside the program, UTF-16 at the system's functions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace os {

// The longest path the file functions take, in UTF-16 units: the whole \\?\ form, with the NUL
// that ends it, fits in 32,767 units. Longer ones the system refuses, or cuts to another name.
constexpr std::size_t LongestSystemPath = 32766;

// The lossless conversions of text/Utf16.h: a name with an unpaired surrogate keeps it (WTF-8).
// Bytes that are no such form raise EInOutError (ERROR_NO_UNICODE_TRANSLATION, "I/O error 1113"),
// never a text that names something else.
std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

// The form of `path` given to the file functions: made absolute by the system's own rules (either
// slash, relative to the current folder) and given the \\?\ prefix, so that paths longer than
// MAX_PATH work. One pair of double quotes around the whole path (Explorer's "Copy as path") is
// taken off, with any blanks outside it (a pasted path with a blank before or after the quotes):
// no Windows name holds a quote. Device names (NUL, COM1, \\.\...) stay devices; a console (CON,
// CONIN$, CONOUT$) is refused as FileAccessDenied, with or without one attached.
// Raises EInOutError: ERROR_FILENAME_EXCED_RANGE for a path longer than LongestSystemPath.
std::wstring SystemPath(const std::string& path);

// `systemPath`, checked to be no longer than the file functions take. Raises EInOutError.
std::wstring CheckedLength(std::wstring systemPath);

}  // namespace os
