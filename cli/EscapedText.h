// Paths and messages as the line modes print them: no control character reaches the reader raw,
// and every printed line reads back as exactly one text.
#pragma once

#include <string>
#include <string_view>

// `text` with each control character escaped: newline, carriage return and tab as \n, \r, \t;
// every other byte from 0x00 to 0x1F and 0x7F as \xHH, and a C1 control (U+0080 to U+009F, the
// UTF-8 bytes C2 80 to C2 9F) as \xC2\xHH. A backslash is doubled only where it comes before n,
// r, t, x or another backslash in the printed text, where it could be read as the start of an
// escape; anywhere else it prints as it is. Where a backslash separates folders (Windows) it
// always prints as it is. Text without control characters comes back as it is, unless it holds
// one of those backslash pairs.
std::string EscapedForLine(std::string_view text);
