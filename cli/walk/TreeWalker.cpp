// The walk of folder trees: entries in order by name, links, loops, and the jobs they become.
#include "cli/walk/TreeWalker.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <utility>

#include "cli/walk/SettledJobs.h"
#include "scan/EInOutError.h"
#include "scan/os/SystemCodes.h"

namespace {

// Whether a name follows `folder`, as the user wrote it, with no separator between: after a
// slash; on Windows also after a backslash, or after a drive alone ("C:" is the current folder
// of drive C, which "C:/" would turn into the drive's root).
bool EndsBeforeAName(const std::string& folder) {
  if (folder.empty()) {
    return false;
  }
  if (folder.back() == '/') {
    return true;
  }
  const bool driveAlone = folder.size() == 2 && folder[1] == ':' &&
                          std::isalpha(static_cast<unsigned char>(folder[0])) != 0;
  return os::BackslashSeparatesNames && (folder.back() == '\\' || driveAlone);
}

// The path printed for an entry: the root as the user typed it, then the names the walk met,
// joined with the system's own separator (a backslash on Windows, as its programs print paths).
std::string ChildPath(const std::string& folder, const std::string& name) {
  if (EndsBeforeAName(folder)) {
    return folder + name;
  }
  return folder + (os::BackslashSeparatesNames ? '\\' : '/') + name;
}

// The path below the folder named, which --glob patterns are matched against: joined with "/"
// on every system, as the patterns are written.
std::string ChildRelativePath(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
}

constexpr const char* LinkLoop = "symbolic link loop";
constexpr const char* FolderLoop = "folder loop";
// Enough to keep the walk's thread from listing while it hands out files; each holds a folder
// open and its entries in memory.
constexpr std::size_t FoldersListedAhead = 4;
// How long the walk waits for jobs to let folders go before it looks again.
constexpr auto FolderWait = std::chrono::milliseconds(100);

}  // namespace

TreeWalker::TreeWalker(const FileSelection& selection, bool followLinks, HeldFolders& folders,
                       JobFlush flush)
    : selection_(selection),
      links_(followLinks ? os::Links::Followed : os::Links::NotFollowed),
      folders_(folders),
      flush_(std::move(flush)),
      ahead_(FoldersListedAhead) {}

bool TreeWalker::Walk(const std::string& root, const JobConsumer& consume) {
  const bool goOn = WalkTree(root, consume);
  branch_.clear();
  ahead_.Forget();
  return goOn;
}

bool TreeWalker::WalkTree(const std::string& root, const JobConsumer& consume) {
  if (!MakeRoom(nullptr)) {
    return false;
  }
  std::unique_ptr<os::Folder> handle;
  try {
    handle = os::OpenFolder(root);
  } catch (const EInOutError& error) {
    return consume(FailedJob(root, error));
  }
  if (!EnterFolder(ListOpened(std::move(handle)), root, "", root, consume)) {
    return false;
  }
  while (!branch_.empty()) {
    if (branch_.back().next == branch_.back().entries.size()) {
      branch_.pop_back();
      continue;
    }
    std::shared_ptr<const os::Folder> parent = OpenHandle(branch_.back());
    if (!parent) {
      // Closed to make room: opened again from the lowest folder of the branch still open.
      std::size_t level = branch_.size() - 1;
      while (level > 0 && !OpenHandle(branch_[level - 1])) {
        --level;
      }
      for (; level < branch_.size(); ++level) {
        try {
          if (!Reopen(level)) {
            return false;  // the run ends
          }
        } catch (const EInOutError& error) {
          // Gone, or another folder in its place: what is left of it is out of reach.
          std::string path = branch_[level].path;
          CutBranch(level);
          if (!consume(FailedJob(std::move(path), error))) {
            return false;
          }
          break;
        }
      }
      continue;
    }
    Folder& folder = branch_.back();
    const std::size_t index = folder.next++;
    AskAhead(folder, parent);
    os::FolderEntry entry = std::move(folder.entries[index]);
    std::optional<Ticket> listing;
    if (!folder.listings.empty() && folder.listings.front().first == index) {
      listing = std::move(folder.listings.front().second);
      folder.listings.erase(folder.listings.begin());
    }
    // After its last entry the walk needs the folder no more: it closes once its jobs opened
    // their files, so that a deep tree does not hold a descriptor for every level.
    if (folder.next == folder.entries.size()) {
      folder.handle.reset();
      folder.closed.reset();
    }
    std::string path = ChildPath(folder.path, entry.name);
    std::string relativePath = RelativePathOf(folder, entry.name);
    if (!VisitEntry(parent, std::move(path), std::move(relativePath), std::move(entry),
                    std::move(listing), consume)) {
      return false;
    }
  }
  return true;
}

void TreeWalker::AskAhead(Folder& folder, const std::shared_ptr<const os::Folder>& handle) {
  folder.nextToAsk = std::max(folder.nextToAsk, folder.next);
  for (; folder.nextToAsk < folder.entries.size(); ++folder.nextToAsk) {
    const os::FolderEntry& entry = folder.entries[folder.nextToAsk];
    if (entry.kind != os::EntryKind::Folder ||
        !selection_.EntersFolder(entry.name, RelativePathOf(folder, entry.name))) {
      continue;
    }
    // A listing ahead holds a folder open: only while room is left for the walk's own opens.
    if (folders_.Count() + ahead_.Outstanding() + 2 > folders_.Limit()) {
      return;
    }
    std::optional<Ticket> ticket = ahead_.Ask(handle, entry.name, links_);
    if (!ticket) {
      return;  // no room now: asked again after the next entry
    }
    folder.listings.emplace_back(folder.nextToAsk, std::move(*ticket));
  }
}

bool TreeWalker::EnterFolder(FolderListing listing, std::string path, std::string relativePath,
                             std::string name, const JobConsumer& consume) {
  if (listing.failure) {
    return consume(FailedJob(std::move(path), *listing.failure));
  }
  const os::FolderIdentity identity = listing.opened.handle->Identity();
  branch_.push_back(Folder{std::move(path),
                           std::move(relativePath),
                           std::move(name),
                           identity,
                           folders_.Hold(std::move(listing.opened.handle)),
                           {},
                           std::move(listing.entries),
                           0,
                           0,
                           {}});
  return true;
}

bool TreeWalker::MakeRoom(const std::shared_ptr<const os::Folder>& inUse) {
  while (folders_.Count() + ahead_.Outstanding() >= folders_.Limit()) {
    std::size_t walkHolds = inUse ? 1 : 0;
    for (const Folder& folder : branch_) {
      walkHolds += folder.handle && folder.handle != inUse ? 1U : 0U;
    }
    const std::size_t held = folders_.Count();
    if (held > walkHolds) {
      // Jobs hold folders that the walk is done with, until they have opened their files.
      if (!flush_()) {
        return false;
      }
      folders_.WaitForFewer(held, FolderWait);
      continue;
    }
    // The branch from the top down: the folders the walk comes back to last.
    const auto closable = std::find_if(branch_.begin(), branch_.end(), [&](const Folder& folder) {
      return folder.handle && folder.handle != inUse;
    });
    if (closable == branch_.end()) {
      return true;
    }
    closable->closed = closable->handle;
    closable->handle.reset();
  }
  return true;
}

std::shared_ptr<const os::Folder> TreeWalker::OpenHandle(Folder& folder) {
  if (!folder.handle) {
    folder.handle = folder.closed.lock();  // still open for its jobs
  }
  return folder.handle;
}

bool TreeWalker::Reopen(std::size_t level) {
  const std::shared_ptr<const os::Folder> above = level > 0 ? branch_[level - 1].handle : nullptr;
  if (!MakeRoom(above)) {
    return false;
  }
  // Opened as it was the first time, and taken only if it is the very folder listed then: a
  // folder swapped in, through a link or a rename, is not walked in its place.
  Folder& folder = branch_[level];
  std::unique_ptr<os::Folder> reopened =
      above ? above->OpenFolder(folder.name, links_).handle : os::OpenFolder(folder.name);
  if (!reopened || reopened->Identity() != folder.identity) {
    throw EInOutError(FileNotFound);
  }
  folder.handle = folders_.Hold(std::move(reopened));
  return true;
}

void TreeWalker::CutBranch(std::size_t level) {
  for (std::size_t below = level; below < branch_.size(); ++below) {
    for (auto& [index, ticket] : branch_[below].listings) {
      ahead_.Take(ticket);  // made, and dropped
    }
  }
  branch_.resize(level);
}

bool TreeWalker::VisitEntry(const std::shared_ptr<const os::Folder>& parent, std::string path,
                            std::string relativePath, os::FolderEntry entry,
                            std::optional<Ticket> listing, const JobConsumer& consume) {
  os::EntryKind kind = entry.kind;
  const bool throughLink = kind == os::EntryKind::Link && links_ == os::Links::Followed;
  try {
    if (kind == os::EntryKind::Unknown) {
      kind = parent->Look(entry.name, os::Links::NotFollowed);
    }
    if (throughLink) {
      kind = parent->Look(entry.name, os::Links::Followed);
    }
  } catch (const EInOutError& error) {
    return consume(FailedJob(std::move(path), error));
  }

  if (kind == os::EntryKind::Folder) {
    return VisitFolder(parent, std::move(path), std::move(relativePath), std::move(entry.name),
                       throughLink, std::move(listing), consume);
  }
  return VisitNonFolder(parent, std::move(path), relativePath, std::move(entry.name), kind,
                        throughLink, consume);
}

bool TreeWalker::VisitNonFolder(const std::shared_ptr<const os::Folder>& parent, std::string path,
                                const std::string& relativePath, std::string name,
                                os::EntryKind kind, bool throughLink, const JobConsumer& consume) {
  if (throughLink && kind == os::EntryKind::Link) {
    return consume(SkippedJob(std::move(path), LinkLoop));  // whatever the selection
  }
  if (!selection_.TakesFile(name, relativePath)) {
    ++leftOut_;
    return true;
  }
  ++selected_;
  if (kind != os::EntryKind::File) {
    return consume(SkippedJob(std::move(path), SkipReason(kind, links_)));
  }
  // The worker opens the file where it was listed and checks again what it is.
  ScanJob job;
  job.kind = JobKind::ScanEntry;
  job.result.path = std::move(path);
  job.folder = parent;
  job.name = std::move(name);
  job.links = links_;
  return consume(std::move(job));
}

bool TreeWalker::VisitFolder(const std::shared_ptr<const os::Folder>& parent, std::string path,
                             std::string relativePath, std::string name, bool throughLink,
                             std::optional<Ticket> listing, const JobConsumer& consume) {
  if (!selection_.EntersFolder(name, relativePath)) {
    ++leftOut_;
    return true;
  }
  if (!listing && !MakeRoom(parent)) {
    return false;
  }
  FolderListing listed = listing ? ahead_.Take(*listing) : ListEntry(*parent, name, links_);
  if (!listed.failure && !listed.opened.handle) {
    // Replaced after the listing: taken for what it is now (a folder again only in a race).
    const os::EntryKind now =
        listed.opened.found == os::EntryKind::Folder ? os::EntryKind::Unknown : listed.opened.found;
    return VisitNonFolder(parent, std::move(path), relativePath, std::move(name), now, throughLink,
                          consume);
  }
  if (!listed.failure && OnAncestorBranch(listed.opened.handle->Identity())) {
    // Through a link, or a folder mounted inside itself: walking it would never end.
    return consume(SkippedJob(std::move(path), throughLink ? LinkLoop : FolderLoop));
  }
  return EnterFolder(std::move(listed), std::move(path), std::move(relativePath), std::move(name),
                     consume);
}

bool TreeWalker::OnAncestorBranch(const os::FolderIdentity& identity) const {
  return std::any_of(branch_.begin(), branch_.end(),
                     [&](const Folder& folder) { return folder.identity == identity; });
}

std::string TreeWalker::RelativePathOf(const Folder& parent, const std::string& name) const {
  return selection_.NeedsRelativePath() ? ChildRelativePath(parent.relativePath, name)
                                        : std::string{};
}
