// Shell wildcards matched byte by byte, the same on every platform (as POSIX fnmatch with no
// flags in the C locale): "*" any bytes, "/" included; "?" one byte; "[...]" one byte of a set,
// with ranges, "[:class:]" and "!" or "^" for the bytes not in it; "\" takes the next byte as it is
// (and at the very end matches nothing).
#pragma once

#include <string_view>

bool GlobMatches(std::string_view pattern, std::string_view subject);
