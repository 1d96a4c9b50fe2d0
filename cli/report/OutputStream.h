// Whole lines to standard output or standard error, buffered, with the end of the reader noticed.
#pragma once

#include <string>
#include <string_view>

#include "cli/os/StandardStreams.h"

class OutputStream {
 public:
  // Lines are collected up to `bufferLimit` bytes, then written at once; a terminal gets each
  // line at once.
  explicit OutputStream(int fileDescriptor, std::size_t bufferLimit = std::size_t{64} * 1024);
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;
  ~OutputStream();

  [[nodiscard]] bool IsTerminal() const { return terminal_; }
  // The reader has gone away (EPIPE) or writing failed otherwise; later output is dropped.
  [[nodiscard]] bool Ended() const { return closed_ || failedErrno_ != 0; }
  [[nodiscard]] bool Closed() const { return closed_; }
  // The system's number for a failure other than a closed reader, else 0 (see StreamFailureText).
  [[nodiscard]] int FailedErrno() const { return failedErrno_; }
  [[nodiscard]] bool HasPending() const { return !pending_.empty(); }

  // Adds text that ends with a line's terminator. The buffer is only ever written out whole, so
  // a line is never split between two writes.
  void PutLine(std::string_view line);
  // The progress line of a terminal: drawn at once, after the lines so far, over the one drawn
  // before; erased before the next line.
  void DrawProgress(std::string_view text);
  void EraseProgress();
  void Flush();

 private:
  void WriteAll(std::string_view bytes);
  void Record(const os::StreamWrite& write);

  int fileDescriptor_;
  std::size_t bufferLimit_;
  bool terminal_;
  bool closed_ = false;
  int failedErrno_ = 0;
  std::string pending_;
};
