// The process's standard output and standard error as the platform writes them: the one place of
// vbascan's output that calls the system (PosixStandardStream.cpp, Win32StandardStream.cpp).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct StreamWrite {
  std::size_t written = 0;  // bytes of the text that went out
  bool readerGone = false;  // the reading end is closed, as when a pipe's reader has ended
  int failure = 0;          // the system's number for any other failure, else 0
};

// Whether the standard stream `descriptor` (1 output, 2 errors) is a terminal or a console.
bool IsTerminalStream(int descriptor);
// Writes some of `text`, at least one byte unless it fails. A Windows console gets the text as
// UTF-16, so that every name shows as it is; anything else gets the UTF-8 bytes.
StreamWrite WriteToStream(int descriptor, std::string_view text);
// What a failure number of WriteToStream means, for a message.
std::string StreamFailureText(int failure);
