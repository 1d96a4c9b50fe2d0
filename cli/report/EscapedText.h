// Paths and messages as the line modes print them: no control character reaches the reader raw,
// and every printed line reads back as exactly one text.
#pragma once

#include <string>
#include <string_view>

// `text` with each control character escaped: newline, carriage return and tab as \n, \r, \t;
// every other byte from 0x00 to 0x1F and 0x7F as \xHH, and a C1 control (U+0080 to U+009F, the
// UTF-8 bytes C2 80 to C2 9F) as \xC2\xHH. The characters that reorder a line's display or
// break it (U+061C, U+200E, U+200F, U+2028 to U+202E, U+2066 to U+2069) print as their UTF-8
// bytes in the same way: U+202E as \xe2\x80\xae. A backslash is doubled only where it comes
// before n, r, t, x or another backslash in the printed text, where it could be read as the start
// of an escape; anywhere else it prints as it is. Where a backslash separates folders (Windows)
// it always prints as it is: there a path's own backslash is never doubled. Text without those
// characters comes back as it is, unless it holds one of those backslash pairs.
std::string EscapedForLine(std::string_view text);
// Text of a project (its names, source lines and problems) escaped as EscapedForLine() escapes
// it where a backslash does not separate names, on every system: a source may hold both a tab
// and a backslash before t, and each must read back as itself.
std::string EscapedProjectText(std::string_view text);
