// The process's standard streams as the platform has them: the one place of vbascan that calls the
// system for its own input and output (PosixStandardStreams.cpp, Win32StandardStreams.cpp).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace os {

// The standard streams vbascan writes to, by their usual numbers.
constexpr int StandardOutput = 1;
constexpr int StandardError = 2;

struct StreamWrite {
  std::size_t written = 0;  // bytes of the text that went out
  bool readerGone = false;  // the reading end is closed, as when a pipe's reader has ended
  int failure = 0;          // the system's number for any other failure, else 0
};

// Puts the null device (/dev/null, NUL) on each of standard input, output and error that is
// closed, so that a file the run opens can never take its place: "-" would read that file, and
// results would be written into it. Raises std::system_error when the null device cannot be
// opened.
void OpenClosedStandardDescriptors();

// Whether the standard stream `descriptor` (StandardOutput or StandardError) is a terminal or a
// console.
bool IsTerminalStream(int descriptor);
// Writes some of `text`, at least one byte unless it fails. A Windows console gets the text as
// UTF-16, so that every name shows as it is; anything else gets the UTF-8 bytes.
StreamWrite WriteToStream(int descriptor, std::string_view text);
// Draws `text` (one line, no line end) as the progress line of the terminal or console
// `descriptor`, over the line its cursor is on: that line is empty or holds the progress line
// drawn before, as all other output is whole lines. The progress line is erased before any
// other line is written. A POSIX terminal gets "\r", the text and "\033[K"; a Windows console,
// which may show escape sequences as text, gets its row blanked with the console's functions and
// the text cut to its width.
StreamWrite DrawProgressLine(int descriptor, std::string_view text);
// Erases the progress line, leaving the cursor at the start of its now empty line.
StreamWrite EraseProgressLine(int descriptor);
// What a failure number of WriteToStream means, for a message.
std::string StreamFailureText(int failure);

}  // namespace os
