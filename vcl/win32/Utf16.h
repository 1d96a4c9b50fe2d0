// UTF-8 inside, UTF-16 at the system: the conversions at the edge.
#pragma once

#include <string>
#include <string_view>

namespace vcl::win32 {

// Strict: an invalid UTF-8 sequence is an error (std::invalid_argument), never another text.
std::wstring ToUtf16(std::string_view text);
// An unpaired surrogate from the system becomes U+FFFD.
std::string ToUtf8(std::wstring_view text);

}  // namespace vcl::win32
