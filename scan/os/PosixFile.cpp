// Files and standard input on POSIX systems, behind the ByteSource interface.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "ByteSource.h"
#include "PosixErrors.h"
#include "PosixOpenAt.h"
#include "scan/EInOutError.h"

namespace os {
namespace {

constexpr std::uint64_t LargeFileSize = std::uint64_t{1} << 20;

// Calls `call` again while it fails with EINTR.
template <typename Call>
auto RetryOnInterrupt(Call call) {
  for (;;) {
    const auto result = call();
    if (result != -1 || errno != EINTR) {
      return result;
    }
  }
}

// The size the end test takes: pipes and devices report none of their own and count as empty.
std::uint64_t SizeOf(const struct stat& status) {
  return S_ISREG(status.st_mode) ? static_cast<std::uint64_t>(status.st_size) : 0;
}

class OpenFile final : public ByteSource {
 public:
  explicit OpenFile(int descriptor) : descriptor_(descriptor) {}
  ~OpenFile() override { ::close(descriptor_); }  // a read-only close has nothing to lose

  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  // The size asked right after the open serves the first end test, which comes next.
  void TakeSizeForFirstEndTest(std::uint64_t size) { sizeAtOpen_ = size; }

  std::optional<std::uint64_t> CurrentSize() override {
    if (sizeAtOpen_) {
      return std::exchange(sizeAtOpen_, std::nullopt);
    }
    struct stat status {};
    if (::fstat(descriptor_, &status) != 0) {
      throw EInOutError(ReadErrorCode(errno));
    }
    return SizeOf(status);
  }

  // Fills `into` unless the file ends first; a short count means the end of the file.
  std::size_t ReadAt(std::uint64_t offset, std::span<unsigned char> into) override {
    std::size_t filled = 0;
    while (filled < into.size()) {
      const ssize_t count = RetryOnInterrupt([&] {
        return ::pread(descriptor_, into.data() + filled, into.size() - filled,
                       static_cast<off_t>(offset + filled));
      });
      if (count < 0) {
        throw EInOutError(ReadErrorCode(errno));
      }
      if (count == 0) {
        break;
      }
      filled += static_cast<std::size_t>(count);
      if (filled < into.size()) {
        break;  // a file's read stops short only where the file ends now: no read to see it
      }
    }
    return filled;
  }

  [[nodiscard]] int Descriptor() const noexcept { return descriptor_; }

 private:
  int descriptor_;
  std::optional<std::uint64_t> sizeAtOpen_;
};

class StandardInputStream final : public ByteSource {
 public:
  std::optional<std::uint64_t> CurrentSize() override { return std::nullopt; }

  std::size_t ReadAt(std::uint64_t /*offset*/, std::span<unsigned char> into) override {
    for (;;) {
      const ssize_t count =
          RetryOnInterrupt([&] { return ::read(STDIN_FILENO, into.data(), into.size()); });
      if (count >= 0) {
        return static_cast<std::size_t>(count);
      }
      if (errno != EAGAIN && errno != EWOULDBLOCK) {
        throw EInOutError(ReadErrorCode(errno));
      }
      // Standard input was left non-blocking by whoever started us: wait until bytes come.
      pollfd wait{STDIN_FILENO, POLLIN, 0};
      RetryOnInterrupt([&] { return ::poll(&wait, 1, -1); });
    }
  }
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

}  // namespace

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
  // A large file not yet in memory is read faster with the kernel reading further ahead.
  if (SizeOf(status) >= LargeFileSize) {
    ::posix_fadvise(file->Descriptor(), 0, 0, POSIX_FADV_SEQUENTIAL);
  }
  file->TakeSizeForFirstEndTest(SizeOf(status));
  return file;
}

std::unique_ptr<ByteSource> OpenRegularFileAt(int folderDescriptor, const std::string& name,
                                              bool followLinks, struct stat& status) {
  const int descriptor = TryOpenAt(folderDescriptor, name.c_str(), followLinks ? 0 : O_NOFOLLOW);
  if (descriptor < 0 && errno == ELOOP) {
    status = {};
    status.st_mode = S_IFLNK;  // a link not followed, or links that lead round in a circle
    return nullptr;
  }
  if (descriptor < 0) {
    throw EInOutError(EntryErrorCode(errno));
  }
  auto file = std::make_unique<OpenFile>(descriptor);  // closed on every way out
  if (::fstat(descriptor, &status) != 0) {
    throw EInOutError(ReadErrorCode(errno));
  }
  if (!S_ISREG(status.st_mode)) {
    return nullptr;  // replaced after the listing, or never a file: not read
  }
  if (SizeOf(status) >= LargeFileSize) {
    ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
  }
  file->TakeSizeForFirstEndTest(SizeOf(status));
  return file;
}

std::unique_ptr<ByteSource> StandardInput() { return std::make_unique<StandardInputStream>(); }

}  // namespace os
