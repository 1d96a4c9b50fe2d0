// Folders on POSIX systems: each opened relative to its parent's descriptor and listed from its
// own, entries opened with openat() and, unless links are followed, O_NOFOLLOW.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "Folder.h"
#include "PosixDescriptor.h"
#include "PosixErrors.h"
#include "PosixOpenAt.h"
#include "scan/EInOutError.h"

namespace os {
namespace {

EntryKind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::File;
  if (S_ISDIR(mode)) return EntryKind::Folder;
  if (S_ISLNK(mode)) return EntryKind::Link;
  if (S_ISFIFO(mode)) return EntryKind::Pipe;
  if (S_ISSOCK(mode)) return EntryKind::Socket;
  if (S_ISCHR(mode)) return EntryKind::CharacterDevice;
  if (S_ISBLK(mode)) return EntryKind::BlockDevice;
  return EntryKind::Unknown;
}

EntryKind KindOfListed(unsigned char type) {
  switch (type) {
    case DT_REG:
      return EntryKind::File;
    case DT_DIR:
      return EntryKind::Folder;
    case DT_LNK:
      return EntryKind::Link;
    case DT_FIFO:
      return EntryKind::Pipe;
    case DT_SOCK:
      return EntryKind::Socket;
    case DT_CHR:
      return EntryKind::CharacterDevice;
    case DT_BLK:
      return EntryKind::BlockDevice;
    default:
      return EntryKind::Unknown;  // the file system does not tell in its listing
  }
}

struct StreamCloser {
  void operator()(DIR* stream) const noexcept { ::closedir(stream); }  // closes the descriptor
};
using FolderStream = std::unique_ptr<DIR, StreamCloser>;

class PosixFolder final : public Folder {
 public:
  PosixFolder(FolderStream stream, const struct stat& status, bool sizesHideBytes)
      : stream_(std::move(stream)),
        identity_{static_cast<std::uint64_t>(status.st_dev),
                  static_cast<std::uint64_t>(status.st_ino), 0},
        fileSystem_{status.st_dev, sizesHideBytes} {}

  [[nodiscard]] FolderIdentity Identity() const override { return identity_; }

  std::vector<FolderEntry> List() override {
    ::rewinddir(stream_.get());
    std::vector<FolderEntry> entries;
    for (;;) {
      errno = 0;
      const dirent* record = ::readdir(stream_.get());
      if (record == nullptr) {
        if (errno != 0) {
          throw EInOutError(ReadErrorCode(errno));
        }
        return entries;
      }
      const std::string_view name{record->d_name};
      if (name != "." && name != "..") {
        entries.push_back(FolderEntry{std::string{name}, KindOfListed(record->d_type)});
      }
    }
  }

  [[nodiscard]] EntryKind Look(const std::string& name, Links links) const override {
    struct stat status {};
    const int flags = links == Links::Followed ? 0 : AT_SYMLINK_NOFOLLOW;
    if (::fstatat(Descriptor(), name.c_str(), &status, flags) != 0) {
      if (errno == ELOOP) {
        return EntryKind::Link;  // followed links that lead round in a circle
      }
      throw EInOutError(EntryErrorCode(errno));
    }
    return KindOfMode(status.st_mode);
  }

  [[nodiscard]] Opened<Folder> OpenFolder(const std::string& name, Links links) const override {
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK |
                      (links == Links::Followed ? 0 : O_NOFOLLOW);
    OwnedDescriptor descriptor{
        RetryOnInterrupt([&] { return ::openat(Descriptor(), name.c_str(), flags); })};
    if (descriptor.Get() < 0) {
      if (errno == ENOTDIR || errno == ELOOP) {
        return {nullptr, Look(name, links)};  // no folder (any more), or a link not followed
      }
      throw EInOutError(EntryErrorCode(errno));
    }
    return {Adopt(std::move(descriptor)), EntryKind::Folder};
  }

  [[nodiscard]] Opened<ByteSource> OpenFile(const std::string& name, Links links) const override {
    struct stat status {};
    auto file =
        OpenRegularFileAt(Descriptor(), fileSystem_, name, links == Links::Followed, status);
    return {std::move(file), KindOfMode(status.st_mode)};
  }

  // Makes a folder of an open descriptor, or closes it and raises EInOutError.
  static std::unique_ptr<Folder> Adopt(OwnedDescriptor descriptor) {
    struct stat status {};
    if (::fstat(descriptor.Get(), &status) != 0) {
      throw EInOutError(ReadErrorCode(errno));
    }
    const bool sizesHideBytes = SizesHideBytes(descriptor.Get());
    FolderStream stream{::fdopendir(descriptor.Get())};
    if (!stream) {
      throw EInOutError(ReadErrorCode(errno));
    }
    descriptor.Release();  // closed with the stream from now on
    return std::make_unique<PosixFolder>(std::move(stream), status, sizesHideBytes);
  }

 private:
  [[nodiscard]] int Descriptor() const { return ::dirfd(stream_.get()); }

  FolderStream stream_;
  FolderIdentity identity_;
  FolderFileSystem fileSystem_;  // what its files are on, unless mounted from elsewhere
};

}  // namespace

std::unique_ptr<Folder> OpenFolder(const std::string& path) {
  OwnedDescriptor descriptor{RetryOnInterrupt(
      [&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK); })};
  if (descriptor.Get() < 0) {
    throw EInOutError(OpenErrorCode(errno, path));
  }
  return PosixFolder::Adopt(std::move(descriptor));
}

bool IsFolder(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::size_t AllowManyOpenHandles() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
    return SIZE_MAX;
  }
  if (limit.rlim_cur < limit.rlim_max) {
    const rlim_t before = limit.rlim_cur;
    limit.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
      limit.rlim_cur = before;  // the walk works within the old limit
    }
  }
  if (limit.rlim_cur == RLIM_INFINITY) {
    return SIZE_MAX;
  }
  // Beyond this many, counting the open ones costs more than it tells: a few are taken as open.
  constexpr rlim_t Countable = 16384;
  constexpr rlim_t OpenGuess = 64;
  if (limit.rlim_cur > Countable) {
    return static_cast<std::size_t>(limit.rlim_cur - OpenGuess);
  }
  // A descriptor's number must be below the limit; those open now (inherited ones included) are
  // not to be had. One poll() over every number tells which are open (POLLNVAL: not open).
  std::vector<pollfd> descriptors(static_cast<std::size_t>(limit.rlim_cur));
  for (std::size_t number = 0; number < descriptors.size(); ++number) {
    descriptors[number] = pollfd{static_cast<int>(number), 0, 0};
  }
  if (::poll(descriptors.data(), descriptors.size(), 0) < 0) {
    return static_cast<std::size_t>(limit.rlim_cur - OpenGuess);
  }
  return static_cast<std::size_t>(
      std::count_if(descriptors.begin(), descriptors.end(),
                    [](const pollfd& descriptor) { return (descriptor.revents & POLLNVAL) != 0; }));
}

}  // namespace os
