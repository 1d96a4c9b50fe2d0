// The folder --extract writes into, on POSIX: held open by its descriptor, files made with openat.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "cli/os/OutputFolder.h"
#include "scan/EInOutError.h"
#include "scan/os/PosixDescriptor.h"
#include "scan/os/PosixErrors.h"

namespace os {
namespace {

class PosixOutputFolder final : public OutputFolder {
 public:
  explicit PosixOutputFolder(OwnedDescriptor folder) : folder_(std::move(folder)) {}

  bool CreateNew(const std::string& name, std::span<const unsigned char> bytes) override {
    const int file = RetryOnInterrupt([&] {
      return ::openat(folder_.Get(), name.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    });
    if (file < 0) {
      if (errno == EEXIST) {
        return false;
      }
      throw EInOutError(EntryErrorCode(errno));
    }
    const OwnedDescriptor owned(file);
    std::size_t written = 0;
    while (written < bytes.size()) {
      const auto count = RetryOnInterrupt(
          [&] { return ::write(file, bytes.data() + written, bytes.size() - written); });
      if (count < 0) {
        Fail(name, errno);
      }
      written += static_cast<std::size_t>(count);
    }
    return true;
  }

 private:
  OwnedDescriptor folder_;

  [[noreturn]] void Fail(const std::string& name, int errorNumber) {
    ::unlinkat(folder_.Get(), name.c_str(), 0);
    throw EInOutError(ReadErrorCode(errorNumber));
  }
};

// Whether the open folder holds no entry but "." and "..".
bool IsEmpty(int folder) {
  const int copy =
      RetryOnInterrupt([&] { return ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (copy < 0) {
    throw EInOutError(EntryErrorCode(errno));
  }
  DIR* listing = ::fdopendir(copy);
  if (listing == nullptr) {
    const int error = errno;
    ::close(copy);
    throw EInOutError(EntryErrorCode(error));
  }
  bool empty = true;
  while (const dirent* entry = ::readdir(listing)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      empty = false;
      break;
    }
  }
  ::closedir(listing);
  return empty;
}

}  // namespace

OpenedOutputFolder OpenOutputFolder(const std::string& path) {
  const bool created = ::mkdir(path.c_str(), 0777) == 0;
  if (!created && errno != EEXIST) {
    throw EInOutError(OpenErrorCode(errno, path));
  }
  const int folder =
      RetryOnInterrupt([&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (folder < 0) {
    throw EInOutError(OpenErrorCode(errno, path));
  }
  OwnedDescriptor owned(folder);
  OpenedOutputFolder opened;
  opened.empty = created || IsEmpty(folder);
  opened.folder = std::make_unique<PosixOutputFolder>(std::move(owned));
  return opened;
}

}  // namespace os
