// Files and standard input on POSIX systems, behind the ByteSource interface.
#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

#include "ByteSource.h"
#include "PosixDescriptor.h"
#include "PosixErrors.h"
#include "PosixOpenAt.h"
#include "scan/EInOutError.h"

namespace os {
namespace {

constexpr std::uint64_t LargeFileSize = std::uint64_t{1} << 20;

// What a read of a non-blocking stream that finds no byte ready means.
enum class WhenNoByteIsReady {
  Wait,  // a pipe, a terminal, a device: its writer may still send more
  End,   // a file the kernel makes up as it is read: it holds no more for now
};

// One read of a stream, which may be non-blocking. Returns 0 at the end.
std::size_t ReadStream(int descriptor, std::span<unsigned char> into, WhenNoByteIsReady noByte) {
  for (;;) {
    const ssize_t count =
        RetryOnInterrupt([&] { return ::read(descriptor, into.data(), into.size()); });
    if (count >= 0) {
      return static_cast<std::size_t>(count);
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      throw EInOutError(ReadErrorCode(errno));
    }
    if (noByte == WhenNoByteIsReady::End) {
      return 0;
    }
    pollfd wait{descriptor, POLLIN, 0};
    if (RetryOnInterrupt([&] { return ::poll(&wait, 1, -1); }) < 0) {
      throw EInOutError(ReadErrorCode(errno));
    }
  }
}

// A regular file, read at any offset and from several threads at once.
class OpenFile final : public ByteSource {
 public:
  explicit OpenFile(int descriptor) : descriptor_(descriptor) {}

  // The size asked right after the open serves the first end test, which comes next.
  void TakeSizeForFirstEndTest(std::uint64_t size) { sizeAtOpen_ = size; }

  std::optional<std::uint64_t> CurrentSize() override {
    if (sizeAtOpen_) {
      return std::exchange(sizeAtOpen_, std::nullopt);
    }
    struct stat status {};
    if (::fstat(descriptor_.Get(), &status) != 0) {
      throw EInOutError(ReadErrorCode(errno));
    }
    return static_cast<std::uint64_t>(status.st_size);
  }

  // Fills `into` unless the file ends or fails first. A failure after some bytes returns those
  // bytes; the read that starts at the failing byte raises it.
  std::size_t ReadAt(std::uint64_t offset, std::span<unsigned char> into) override {
    std::size_t filled = 0;
    while (filled < into.size()) {
      const ssize_t count = RetryOnInterrupt([&] {
        return ::pread(descriptor_.Get(), into.data() + filled, into.size() - filled,
                       static_cast<off_t>(offset + filled));
      });
      if (count < 0 && filled == 0) {
        throw EInOutError(ReadErrorCode(errno));
      }
      if (count <= 0) {
        break;
      }
      filled += static_cast<std::size_t>(count);
      if (filled < into.size()) {
        break;  // a file's read stops short only where the file ends now: no read to see it
      }
    }
    return filled;
  }

  std::optional<FileStamp> Stamp() override {
    struct stat status {};
    if (::fstat(descriptor_.Get(), &status) != 0) {
      throw EInOutError(ReadErrorCode(errno));
    }
    const auto nanoseconds = [](const timespec& time) {
      constexpr std::int64_t PerSecond = 1'000'000'000;
      return static_cast<std::int64_t>(time.tv_sec) * PerSecond +
             static_cast<std::int64_t>(time.tv_nsec);
    };
    return FileStamp{static_cast<std::uint64_t>(status.st_size), nanoseconds(status.st_mtim),
                     nanoseconds(status.st_ctim), static_cast<std::uint64_t>(status.st_dev),
                     static_cast<std::uint64_t>(status.st_ino)};
  }

  [[nodiscard]] int Descriptor() const noexcept { return descriptor_.Get(); }
  // Hands the descriptor on; this object then owns nothing.
  OwnedDescriptor TakeDescriptor() noexcept { return std::move(descriptor_); }

 private:
  OwnedDescriptor descriptor_;
  std::optional<std::uint64_t> sizeAtOpen_;
};

// A pipe, a terminal or a device opened by its name, or a file that the kernel makes up as it is
// read (a /proc or /sys file, named or met in a walk). The system gives no size to end at, or
// one that is no size, so it is read front to back until a read returns no byte, as standard
// input is.
class OpenStream final : public ByteSource {
 public:
  OpenStream(OwnedDescriptor descriptor, WhenNoByteIsReady noByte)
      : descriptor_(std::move(descriptor)), noByte_(noByte) {}

  std::optional<std::uint64_t> CurrentSize() override { return std::nullopt; }

  std::size_t ReadAt(std::uint64_t /*offset*/, std::span<unsigned char> into) override {
    return ReadStream(descriptor_.Get(), into, noByte_);
  }

 private:
  OwnedDescriptor descriptor_;
  WhenNoByteIsReady noByte_;
};

class StandardInputStream final : public ByteSource {
 public:
  std::optional<std::uint64_t> CurrentSize() override { return std::nullopt; }

  // Standard input may have been left non-blocking by whoever started us.
  std::size_t ReadAt(std::uint64_t /*offset*/, std::span<unsigned char> into) override {
    return ReadStream(STDIN_FILENO, into, WhenNoByteIsReady::Wait);
  }
};

// File systems whose files the kernel makes up as they are read: their sizes (0 for most, 4096
// for a sysfs attribute of a few bytes) say nothing of the bytes a read gives.
constexpr std::array<unsigned long, 7> MadeUpFileSystems{
    PROC_SUPER_MAGIC, SYSFS_MAGIC,        DEBUGFS_MAGIC,       TRACEFS_MAGIC,
    SECURITYFS_MAGIC, CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC,
};

// Opens `name` relative to `folder` (or the current folder); -1 with errno when it fails.
int TryOpenAt(int folder, const char* name, int extraFlags) {
  // Read only, never created or truncated; no wait on a pipe or device; no controlling terminal.
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | extraFlags;
  // Leaving the access time alone is allowed only to the file's owner; others read without it.
  int descriptor = RetryOnInterrupt([&] { return ::openat(folder, name, flags | O_NOATIME); });
  if (descriptor < 0 && errno == EPERM) {
    descriptor = RetryOnInterrupt([&] { return ::openat(folder, name, flags); });
  }
  return descriptor;
}

int OpenDescriptor(const std::string& path) {
  const int descriptor = TryOpenAt(AT_FDCWD, path.c_str(), 0);
  if (descriptor < 0) {
    throw EInOutError(OpenErrorCode(errno, path));
  }
  return descriptor;
}

// Waits until a named pipe has had a writer, as a blocking open does (and as cat(1) waits):
// until then a read would find the end at once. The first bytes, or the writer's close, end the
// wait; a signal such as Ctrl-C's ends it with the process. The open itself never waits, so that
// nothing but a pipe can make the scan wait here.
void WaitForAWriter(int descriptor) {
  pollfd wait{descriptor, POLLIN, 0};
  if (RetryOnInterrupt([&] { return ::poll(&wait, 1, -1); }) < 0) {
    throw EInOutError(ReadErrorCode(errno));
  }
}

// What a regular file is read as: a stream where its file system makes it up, else a file whose
// first end test takes the size just asked.
std::unique_ptr<ByteSource> RegularFileSource(std::unique_ptr<OpenFile> file,
                                              const struct stat& status, bool sizeHidesBytes) {
  // /proc/PID/cmdline says 0 bytes, /proc/kmsg would wait for bytes the kernel has yet to make:
  // read until no byte is ready.
  if (sizeHidesBytes) {
    return std::make_unique<OpenStream>(file->TakeDescriptor(), WhenNoByteIsReady::End);
  }
  // A large file not yet in memory is read faster with the kernel reading further ahead.
  const auto size = static_cast<std::uint64_t>(status.st_size);
  if (size >= LargeFileSize) {
    ::posix_fadvise(file->Descriptor(), 0, 0, POSIX_FADV_SEQUENTIAL);
  }
  file->TakeSizeForFirstEndTest(size);
  return file;
}

}  // namespace

bool SizesHideBytes(int descriptor) {
  struct statfs fileSystem {};
  return ::fstatfs(descriptor, &fileSystem) == 0 &&
         std::find(MadeUpFileSystems.begin(), MadeUpFileSystems.end(),
                   static_cast<unsigned long>(fileSystem.f_type)) != MadeUpFileSystems.end();
}

std::unique_ptr<ByteSource> OpenReadOnly(const std::string& path) {
  auto file = std::make_unique<OpenFile>(OpenDescriptor(path));  // closed on every way out
  struct stat status {};
  if (::fstat(file->Descriptor(), &status) != 0) {
    throw EInOutError(ReadErrorCode(errno));
  }
  // Linux opens a folder for reading; it is refused as no file.
  if (S_ISDIR(status.st_mode)) {
    throw EInOutError(FileAccessDenied);
  }
  // A pipe, a terminal or a device gives no size to end at: it is read as a stream.
  if (!S_ISREG(status.st_mode)) {
    if (S_ISFIFO(status.st_mode)) {
      WaitForAWriter(file->Descriptor());
    }
    return std::make_unique<OpenStream>(file->TakeDescriptor(), WhenNoByteIsReady::Wait);
  }
  const bool sizeHidesBytes = SizesHideBytes(file->Descriptor());
  return RegularFileSource(std::move(file), status, sizeHidesBytes);
}

std::unique_ptr<ByteSource> OpenRegularFileAt(int folderDescriptor,
                                              const FolderFileSystem& folderFileSystem,
                                              const std::string& name, bool followLinks,
                                              struct stat& status) {
  const int descriptor = TryOpenAt(folderDescriptor, name.c_str(), followLinks ? 0 : O_NOFOLLOW);
  if (descriptor < 0 && errno == ELOOP) {
    status = {};
    status.st_mode = S_IFLNK;  // a link not followed, or links that lead round in a circle
    return nullptr;
  }
  if (descriptor < 0) {
    const int failure = errno;  // before fstatat() can change it
    // Linux opens no socket, nor a device with no driver behind it: one put in a file's place
    // after the listing is seen as what it is, as the walk would have skipped it.
    if (failure == ENXIO &&
        ::fstatat(folderDescriptor, name.c_str(), &status, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) ==
            0 &&
        !S_ISREG(status.st_mode)) {
      return nullptr;
    }
    throw EInOutError(EntryErrorCode(failure));
  }
  auto file = std::make_unique<OpenFile>(descriptor);  // closed on every way out
  if (::fstat(descriptor, &status) != 0) {
    throw EInOutError(ReadErrorCode(errno));
  }
  if (!S_ISREG(status.st_mode)) {
    return nullptr;  // replaced after the listing, or never a file: not read (a pipe not waited on)
  }
  // A file on the folder's own device is on its file system, asked once for the folder.
  const bool sizeHidesBytes = status.st_dev == folderFileSystem.device
                                  ? folderFileSystem.sizesHideBytes
                                  : SizesHideBytes(descriptor);
  return RegularFileSource(std::move(file), status, sizeHidesBytes);
}

std::unique_ptr<ByteSource> StandardInput() { return std::make_unique<StandardInputStream>(); }

}  // namespace os
