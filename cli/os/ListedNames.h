// How the lines of a --files-from list become names on this system: on POSIX systems a name is
// any bytes and a line is taken as it is; Windows reads the list as its own tools write text
// (PosixListedNames.cpp, Win32ListedNames.cpp). A list separated by NUL bytes is never changed.
#pragma once

#include <cstdint>
#include <string_view>

namespace os {

// Whether a list one path a line is text as Windows writes it: a line may end in CR LF (Notepad,
// cmd's dir > list.txt) and a list may start with UTF-8's byte-order mark (PowerShell 5's
// Out-File -Encoding utf8), and neither is part of a name, as no Windows name holds a control
// character. A POSIX name may end in CR, so there the CR stays in the name that was listed.
extern const bool ListsAreWindowsText;

// Raises EInOutError when line `lineNumber` (from 1) of a list one path a line can be no name of
// this system, with a message that says how to write a list that can: on Windows a line that is
// not UTF-8 (WTF-8 for a lone surrogate), as in a list in the console's or the system's code page,
// whose bytes would be read as other names. Never on POSIX systems, where a name is any bytes.
void CheckListedLine(std::string_view line, std::uint64_t lineNumber);

}  // namespace os
