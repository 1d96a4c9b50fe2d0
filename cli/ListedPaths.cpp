#include "cli/ListedPaths.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "scan/EInOutError.h"
#include "scan/os/PosixErrors.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const noexcept {
    if (file != stdin) {
      std::fclose(file);
    }
  }
};

// The buffer that getdelim() grows and reuses from one entry to the next.
struct LineBuffer {
  LineBuffer() = default;
  LineBuffer(const LineBuffer&) = delete;
  LineBuffer& operator=(const LineBuffer&) = delete;
  ~LineBuffer() { std::free(data); }

  char* data = nullptr;
  std::size_t capacity = 0;
};

}  // namespace

bool ForEachListedPath(const std::string& listPath, char separator,
                       const std::function<bool(std::string&&)>& each) {
  const std::unique_ptr<std::FILE, FileCloser> list{
      listPath == "-" ? stdin : std::fopen(listPath.c_str(), "re")};
  if (!list) {
    throw EInOutError(os::OpenErrorCode(errno, listPath));
  }
  LineBuffer line;
  for (;;) {
    errno = 0;
    const ssize_t length = ::getdelim(&line.data, &line.capacity, separator, list.get());
    if (length < 0) {
      if (std::ferror(list.get()) != 0) {
        throw EInOutError(os::ReadErrorCode(errno));
      }
      return true;
    }
    std::string path(line.data, static_cast<std::size_t>(length));
    if (!path.empty() && path.back() == separator) {
      path.pop_back();
    }
    if (!path.empty() && !each(std::move(path))) {
      return false;
    }
  }
}
