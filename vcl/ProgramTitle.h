// The application's title as it follows from the program file's name.
#pragma once

#include <string>
#include <string_view>

namespace vcl {

// The name after the last folder separator, cut at its first ".", with every character after the
// first in lower case and the first as it is: "C:\\TOOLS\\VBATEST.EXE" gives "Vbatest",
// "/usr/bin/vbatest" gives "vbatest". UTF-8 in and out.
std::string ProgramTitle(std::string_view programFile);

namespace detail {
// `text` in lower case by the platform's Unicode rules; UTF-8 in and out.
std::string LowerCase(std::string_view text);
}  // namespace detail

}  // namespace vcl
