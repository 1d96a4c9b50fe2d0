#include "cli/OutputStream.h"

#include <unistd.h>

#include <cerrno>

OutputStream::OutputStream(int fileDescriptor, std::size_t bufferLimit)
    : fileDescriptor_(fileDescriptor),
      bufferLimit_(bufferLimit),
      terminal_(::isatty(fileDescriptor) == 1) {}

OutputStream::~OutputStream() { Flush(); }

void OutputStream::PutLine(std::string_view line) {
  if (Ended()) {
    return;
  }
  pending_.append(line);
  if (terminal_ || pending_.size() >= bufferLimit_) {
    Flush();
  }
}

void OutputStream::PutNow(std::string_view text) {
  Flush();
  WriteAll(text);
}

void OutputStream::Flush() {
  if (!pending_.empty()) {
    WriteAll(pending_);
    pending_.clear();
  }
}

void OutputStream::WriteAll(std::string_view bytes) {
  while (!bytes.empty() && !Ended()) {
    const ssize_t written = ::write(fileDescriptor_, bytes.data(), bytes.size());
    if (written >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (errno == EPIPE) {
      closed_ = true;
    } else if (errno != EINTR) {
      failedErrno_ = errno;
    }
  }
}
