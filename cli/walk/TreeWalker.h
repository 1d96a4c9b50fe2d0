// Walks folder trees in a fixed order, one folder's entries at a time, and turns every entry
// into a job: a file to scan, or a settled result (skipped, or a failure of the walk). Each
// folder is opened relative to its parent and each file relative to its folder, so that no name
// changed after the listing leads the walk elsewhere, and the depth of a tree does not matter.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/run/ScanJob.h"
#include "cli/walk/FileSelection.h"
#include "cli/walk/HeldFolders.h"
#include "cli/walk/ListingAhead.h"
#include "scan/os/Folder.h"

// Receives each job in order; returns false to stop the walk.
using JobConsumer = std::function<bool(ScanJob&&)>;
// Hands the jobs given so far on to be run; returns false to stop the walk.
using JobFlush = std::function<bool()>;

class TreeWalker {
 public:
  // The walk keeps the folders it and its jobs hold open within `folders`' limit: when it is
  // reached, the walk hands its jobs on with `flush` and waits for them to let their folders go,
  // and closes folders of its branch, to open them again (the same folders, checked by their
  // identity) when it comes back to them.
  TreeWalker(const FileSelection& selection, bool followLinks, HeldFolders& folders,
             JobFlush flush);

  // Walks the folder `root` and every folder below it, entries sorted by name (byte order).
  // Only the entries of the folders on the current branch, and of a few folders listed ahead,
  // are held at once. Returns false when `consume` asked to stop.
  bool Walk(const std::string& root, const JobConsumer& consume);
  // Whether the selection left out entries met in the walks so far and took none of them.
  [[nodiscard]] bool SelectedNone() const { return leftOut_ > 0 && selected_ == 0; }

 private:
  using Ticket = ListingAhead::Ticket;
  struct Folder {
    std::string path;          // as it is printed: the root as given, then "/" and the names
    std::string relativePath;  // below the root, for a --glob with "/"; else empty
    std::string name;          // in the folder above; the root's path for the root
    os::FolderIdentity identity;
    // Open while entries are left to visit, unless closed to make room; jobs of its files share
    // it until they open them.
    std::shared_ptr<const os::Folder> handle;
    std::weak_ptr<const os::Folder> closed;  // the handle the walk let go of, while jobs hold it
    std::vector<os::FolderEntry> entries;
    std::size_t next = 0;
    std::size_t nextToAsk = 0;                             // entries before it need no asking
    std::vector<std::pair<std::size_t, Ticket>> listings;  // subfolders listed ahead, by index
  };

  bool WalkTree(const std::string& root, const JobConsumer& consume);
  // Asks for the listings of the folder's next subfolders while there is room.
  void AskAhead(Folder& folder, const std::shared_ptr<const os::Folder>& handle);
  // Makes room for one more open folder beside `inUse`: hands the jobs on and waits for those
  // that hold folders, then closes folders of the branch. Returns false when the run is ending.
  // When nothing more can be closed, the open that follows meets the system's limit itself.
  bool MakeRoom(const std::shared_ptr<const os::Folder>& inUse);
  // The folder's handle, if it is open (for the walk, or still for its jobs).
  static std::shared_ptr<const os::Folder> OpenHandle(Folder& folder);
  // Opens the folder at `level` of the branch again, from the one above, which is open. Raises
  // EInOutError when it cannot be, or when what is found there now is another folder. Returns
  // false when the run is ending.
  bool Reopen(std::size_t level);
  // Drops the branch from `level` down.
  void CutBranch(std::size_t level);
  // Puts a listed folder on the branch; a failure becomes a settled error job.
  bool EnterFolder(FolderListing listing, std::string path, std::string relativePath,
                   std::string name, const JobConsumer& consume);
  bool VisitEntry(const std::shared_ptr<const os::Folder>& parent, std::string path,
                  std::string relativePath, os::FolderEntry entry, std::optional<Ticket> listing,
                  const JobConsumer& consume);
  // `throughLink`: the entry is a link, followed; `listing`: the folder, if listed ahead.
  bool VisitFolder(const std::shared_ptr<const os::Folder>& parent, std::string path,
                   std::string relativePath, std::string name, bool throughLink,
                   std::optional<Ticket> listing, const JobConsumer& consume);
  // A file becomes a job; anything else but a folder is skipped with its reason.
  bool VisitNonFolder(const std::shared_ptr<const os::Folder>& parent, std::string path,
                      const std::string& relativePath, std::string name, os::EntryKind kind,
                      bool throughLink, const JobConsumer& consume);
  [[nodiscard]] bool OnAncestorBranch(const os::FolderIdentity& identity) const;
  [[nodiscard]] std::string RelativePathOf(const Folder& parent, const std::string& name) const;

  const FileSelection& selection_;
  os::Links links_;
  HeldFolders& folders_;
  JobFlush flush_;
  ListingAhead ahead_;
  std::vector<Folder> branch_;  // the folders from the root down to the one being listed
  std::uint64_t selected_ = 0;  // entries the selection took, in every walk
  std::uint64_t leftOut_ = 0;   // entries it left out
};
