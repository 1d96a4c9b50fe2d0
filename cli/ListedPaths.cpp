#include "cli/ListedPaths.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <memory>

#include "scan/EInOutError.h"
#include "scan/os/PosixErrors.h"

const std::size_t PathLimit = PATH_MAX;

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const noexcept {
    if (file != stdin) {
      std::fclose(file);
    }
  }
};

}  // namespace

bool ForEachListedPath(const std::string& listPath, char separator,
                       const std::function<bool(std::string&&)>& each,
                       const std::function<bool(std::string&&, const EInOutError&)>& refuse) {
  const std::unique_ptr<std::FILE, FileCloser> list{
      listPath == "-" ? stdin : std::fopen(listPath.c_str(), "re")};
  if (!list) {
    throw EInOutError(os::OpenErrorCode(errno, listPath));
  }
  std::string entry;
  bool tooLong = false;  // the entry passed the limit and was refused; the rest is dropped
  for (;;) {
    const int next = getc_unlocked(list.get());
    if (next != EOF && static_cast<char>(next) != separator) {
      if (tooLong) {
        continue;
      }
      entry += static_cast<char>(next);
      if (entry.size() == PathLimit) {
        tooLong = true;
        const EInOutError nameTooLong(os::OpenErrorCode(ENAMETOOLONG, entry));
        if (!refuse(std::move(entry), nameTooLong)) {
          return false;
        }
        entry.clear();
      }
      continue;
    }
    if (next == EOF && std::ferror(list.get()) != 0) {
      throw EInOutError(os::ReadErrorCode(errno));
    }
    // A NUL in a line would cut the path short: the file opened would not be the one listed.
    if (entry.find('\0') != std::string::npos) {
      const EInOutError invalidName(os::OpenErrorCode(EINVAL, entry));
      if (!refuse(std::move(entry), invalidName)) {
        return false;
      }
    } else if (!entry.empty() && !each(std::move(entry))) {
      return false;
    }
    entry.clear();
    tooLong = false;
    if (next == EOF) {
      return true;
    }
  }
}
