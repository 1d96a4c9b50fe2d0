// UTF-8 inside, UTF-16 at the system: the conversions at the edge, those of text/Utf16.h. They are
// lossless, since the text of a control may be a path: a name with an unpaired surrogate keeps it
// (WTF-8) both ways.
#pragma once

#include <string>
#include <string_view>

namespace vcl::win32 {

// Bytes that are no WTF-8 (so no name either) are an error (std::invalid_argument), never
// another text.
std::wstring ToUtf16(std::string_view text);
std::string ToUtf8(std::wstring_view text);

}  // namespace vcl::win32
