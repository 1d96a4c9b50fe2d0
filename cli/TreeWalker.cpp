#include "cli/TreeWalker.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "cli/SettledJobs.h"

namespace {

struct FolderCloser {
  void operator()(DIR* folder) const noexcept { ::closedir(folder); }
};
using FolderHandle = std::unique_ptr<DIR, FolderCloser>;

std::string ChildPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') {
    return folder + name;
  }
  return folder + "/" + name;
}

std::string ChildRelativePath(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
}

unsigned char EntryType(mode_t mode) {
  if (S_ISREG(mode)) return DT_REG;
  if (S_ISDIR(mode)) return DT_DIR;
  if (S_ISLNK(mode)) return DT_LNK;
  if (S_ISFIFO(mode)) return DT_FIFO;
  if (S_ISSOCK(mode)) return DT_SOCK;
  if (S_ISCHR(mode)) return DT_CHR;
  if (S_ISBLK(mode)) return DT_BLK;
  return DT_UNKNOWN;
}

// Why an entry that is neither a file, a folder nor a link is not opened.
const char* SpecialFileReason(unsigned char type) {
  switch (type) {
    case DT_FIFO:
      return "named pipe";
    case DT_SOCK:
      return "socket";
    case DT_CHR:
      return "character device";
    case DT_BLK:
      return "block device";
    default:
      return "unknown kind of file";
  }
}

constexpr const char* LinkNotFollowed = "symbolic link, not followed without -L";
constexpr const char* LinkLoop = "symbolic link loop";
constexpr const char* FolderLoop = "folder loop";

}  // namespace

TreeWalker::TreeWalker(const FileSelection& selection, bool followLinks)
    : selection_(selection), followLinks_(followLinks) {}

bool TreeWalker::Walk(const std::string& root, const JobConsumer& consume) {
  branch_.clear();
  struct stat status {};
  if (::stat(root.c_str(), &status) != 0) {
    const int failure = errno;  // before anything else can change it
    return consume(FailedJobFromErrno(root, failure));
  }
  if (!OpenFolder(root, "", FolderIdentity{status.st_dev, status.st_ino}, consume)) {
    return false;
  }
  while (!branch_.empty()) {
    Folder& folder = branch_.back();
    if (folder.next == folder.entries.size()) {
      branch_.pop_back();
      continue;
    }
    const Entry entry = std::move(folder.entries[folder.next++]);
    if (!VisitEntry(branch_.size() - 1, entry, consume)) {
      return false;
    }
  }
  return true;
}

bool TreeWalker::OpenFolder(std::string path, std::string relativePath, FolderIdentity identity,
                            const JobConsumer& consume) {
  const FolderHandle handle{::opendir(path.c_str())};
  if (!handle) {
    const int failure = errno;  // before anything else can change it
    return consume(FailedJobFromErrno(path, failure));
  }
  std::vector<Entry> entries;
  for (;;) {
    errno = 0;
    const dirent* record = ::readdir(handle.get());
    if (record == nullptr) {
      if (const int readError = errno;
          readError != 0 && !consume(FailedJobFromErrno(path, readError))) {
        return false;
      }
      break;
    }
    const std::string_view name{record->d_name};
    if (name != "." && name != "..") {
      entries.push_back(Entry{std::string{name}, record->d_type});
    }
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& left, const Entry& right) { return left.name < right.name; });
  branch_.push_back(
      Folder{std::move(path), std::move(relativePath), identity, std::move(entries), 0});
  return true;
}

bool TreeWalker::VisitEntry(std::size_t parentIndex, const Entry& entry,
                            const JobConsumer& consume) {
  // The parent is read here only: opening a folder below may move the branch in memory.
  const Folder& parent = branch_[parentIndex];
  std::string path = ChildPath(parent.path, entry.name);
  std::string relativePath = selection_.NeedsRelativePath()
                                 ? ChildRelativePath(parent.relativePath, entry.name)
                                 : std::string{};
  unsigned char type = entry.type;
  struct stat status {};

  // A folder's identity is needed for loop detection; an unknown type needs a look.
  if (type == DT_UNKNOWN || type == DT_DIR) {
    if (::lstat(path.c_str(), &status) != 0) {
      const int failure = errno;  // before anything else can change it
      return consume(FailedJobFromErrno(std::move(path), failure));
    }
    type = EntryType(status.st_mode);
  }
  const bool throughLink = type == DT_LNK;
  if (throughLink) {
    if (!followLinks_) {
      if (!selection_.TakesFile(entry.name, relativePath)) {
        return true;
      }
      return consume(SkippedJob(std::move(path), LinkNotFollowed));
    }
    if (::stat(path.c_str(), &status) != 0) {
      if (errno == ELOOP) {
        return consume(SkippedJob(std::move(path), LinkLoop));
      }
      const int failure = errno;  // before anything else can change it
      return consume(FailedJobFromErrno(std::move(path), failure));
    }
    type = EntryType(status.st_mode);
  }

  if (type == DT_DIR) {
    if (!selection_.EntersFolder(entry.name, relativePath)) {
      return true;
    }
    const FolderIdentity identity{status.st_dev, status.st_ino};
    if (OnAncestorBranch(identity)) {
      // Through a link, or a folder mounted inside itself: walking it would never end.
      return consume(SkippedJob(std::move(path), throughLink ? LinkLoop : FolderLoop));
    }
    return OpenFolder(std::move(path), std::move(relativePath), identity, consume);
  }
  if (!selection_.TakesFile(entry.name, relativePath)) {
    return true;
  }
  if (type == DT_REG) {
    ScanJob job;
    job.result.path = std::move(path);
    return consume(std::move(job));
  }
  return consume(SkippedJob(std::move(path), SpecialFileReason(type)));
}

bool TreeWalker::OnAncestorBranch(const FolderIdentity& identity) const {
  return std::any_of(branch_.begin(), branch_.end(),
                     [&](const Folder& folder) { return folder.identity == identity; });
}
