// Walks folder trees in a fixed order, one folder's entries at a time, and turns every entry
// into a job: a file to scan, or a settled result (skipped, or a failure of the walk).
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cli/FileSelection.h"
#include "cli/ScanJob.h"

// Receives each job in order; returns false to stop the walk.
using JobConsumer = std::function<bool(ScanJob&&)>;

class TreeWalker {
 public:
  TreeWalker(const FileSelection& selection, bool followLinks);

  // Walks the folder `root` and every folder below it, entries sorted by name (byte order).
  // Only the entries of the folders on the current branch are held at once. Returns false when
  // `consume` asked to stop.
  bool Walk(const std::string& root, const JobConsumer& consume);

 private:
  struct Entry {
    std::string name;
    unsigned char type;  // a DT_* value from the folder listing
  };
  struct FolderIdentity {
    dev_t device;
    ino_t inode;
    bool operator==(const FolderIdentity&) const = default;
  };
  struct Folder {
    std::string path;          // as it is printed: the root as given, then "/" and the names
    std::string relativePath;  // below the root, for a --glob with "/"; else empty
    FolderIdentity identity;
    std::vector<Entry> entries;
    std::size_t next = 0;
  };

  // Reads and sorts the entries of a folder; a failure becomes a settled error job.
  bool OpenFolder(std::string path, std::string relativePath, FolderIdentity identity,
                  const JobConsumer& consume);
  bool VisitEntry(std::size_t parentIndex, const Entry& entry, const JobConsumer& consume);
  bool OnAncestorBranch(const FolderIdentity& identity) const;

  const FileSelection& selection_;
  bool followLinks_;
  std::vector<Folder> branch_;  // the folders from the root down to the one being listed
};
