// Lines buffered and written whole, through the platform's standard streams.
#include "cli/report/OutputStream.h"

#include "cli/os/StandardStreams.h"

OutputStream::OutputStream(int fileDescriptor, std::size_t bufferLimit)
    : fileDescriptor_(fileDescriptor),
      bufferLimit_(bufferLimit),
      terminal_(os::IsTerminalStream(fileDescriptor)) {}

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

void OutputStream::DrawProgress(std::string_view text) {
  Flush();
  if (!Ended()) {
    Record(os::DrawProgressLine(fileDescriptor_, text));
  }
}

void OutputStream::EraseProgress() {
  Flush();
  if (!Ended()) {
    Record(os::EraseProgressLine(fileDescriptor_));
  }
}

void OutputStream::Flush() {
  if (!pending_.empty()) {
    WriteAll(pending_);
    pending_.clear();
  }
}

void OutputStream::WriteAll(std::string_view bytes) {
  while (!bytes.empty() && !Ended()) {
    const os::StreamWrite write = os::WriteToStream(fileDescriptor_, bytes);
    bytes.remove_prefix(write.written);
    Record(write);
  }
}

void OutputStream::Record(const os::StreamWrite& write) {
  closed_ = write.readerGone;
  failedErrno_ = write.failure;
}
