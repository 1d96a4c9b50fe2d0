// The one interface between the engine and the operating system's file functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace os {

// What the system tells of an open file, by which a later run can see whether it changed. Times
// are nanoseconds since 1970-01-01 00:00 UTC (on Windows in steps of 100 ns).
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // the last write of its bytes
  std::int64_t changed = 0;   // the last change of its bytes or its metadata (ctime)
  std::uint64_t volume = 0;   // the device (POSIX) or the volume's serial number (Windows)
  std::uint64_t fileId = 0;   // the inode (POSIX) or the file index (Windows)

  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// A source of bytes: a file, read at any offset and from several threads at once, or a stream,
// read front to back by one thread. Every operation raises EInOutError when it fails.
class ByteSource {
 public:
  ByteSource() = default;
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;
  virtual ~ByteSource() = default;

  // The current size of a file, asked anew at every end test (the file may grow or shrink while
  // it is read); none for a stream, which ends when a read returns no byte.
  virtual std::optional<std::uint64_t> CurrentSize() = 0;
  // Reads up to into.size() bytes, from `offset` in a file (a stream ignores it and goes on where
  // it stands), and returns how many came: fewer only where the file or the stream ends, or where
  // a failure follows the bytes that came; the read that starts at the failing byte raises it.
  virtual std::size_t ReadAt(std::uint64_t offset, std::span<unsigned char> into) = 0;
  // The stamp of an open file, asked of its handle now; none for a stream. Raises EInOutError.
  virtual std::optional<FileStamp> Stamp() { return std::nullopt; }
};

// Opens a file for reading only, never creating, writing or truncating it, without blocking on a
// device, and sharing it with other readers and writers. Raises EInOutError. What is not a regular
// file is read as a stream until it ends, as standard input is: a named pipe from its first
// writer (the open waits for one, as cat(1) does) until its last writer closes it, a terminal
// until its end of input (Ctrl-D at the start of a line), a device until a read returns no byte.
// A file that the kernel makes up as it is read (/proc, /sys), whatever size it gives, is read as
// a stream that ends where the kernel has no more bytes for it now. A folder is refused.
std::unique_ptr<ByteSource> OpenReadOnly(const std::string& path);

// The process's standard input, read as a stream; it is not closed.
std::unique_ptr<ByteSource> StandardInput();

}  // namespace os
