// Folders read and entries opened relative to an open folder, so that a walk never goes through a
// name that was changed after the folder was listed, and trees of any depth can be walked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ByteSource.h"

namespace os {

// What a folder's entry is.
enum class EntryKind : std::uint8_t {
  File,    // a regular file
  Folder,  // a folder
  Link,    // a symbolic link (on Windows a reparse point) that was not followed
  Pipe,
  Socket,
  CharacterDevice,
  BlockDevice,
  Unknown,  // the listing does not say; Look() does
};

struct FolderEntry {
  std::string name;  // one name, never "." or "..", never with a separator; UTF-8 on Windows
  EntryKind kind;    // when the folder was listed: it may have changed by the time it is opened
};

// Tells folders apart, to find a folder met again inside itself: the volume and the file's
// number on it (POSIX: device and inode; Windows: volume serial number and the 128-bit file id).
struct FolderIdentity {
  std::uint64_t volume = 0;
  std::uint64_t fileLow = 0;
  std::uint64_t fileHigh = 0;
  bool operator==(const FolderIdentity&) const = default;
};

enum class Links : std::uint8_t { NotFollowed, Followed };

// What an open of a folder's entry found: `handle` is set when the entry was what was asked for;
// otherwise `found` says what was there instead, and nothing was kept open or read.
template <typename Handle>
struct Opened {
  std::unique_ptr<Handle> handle;
  EntryKind found = EntryKind::Unknown;
};

// An open folder; it is closed when the object goes. The Open and Look calls may be made from
// several threads at once; List only while no other call on this folder runs.
class Folder {
 public:
  Folder() = default;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  virtual ~Folder() = default;

  // The identity taken when the folder was opened.
  [[nodiscard]] virtual FolderIdentity Identity() const = 0;

  // Every entry but "." and "..", in the system's order. Raises EInOutError when the folder
  // cannot be read.
  virtual std::vector<FolderEntry> List() = 0;

  // What the entry `name` is now; with links followed, what the link leads to (Link when the
  // chain of links does not end). Raises EInOutError: FileNotFound when the entry (or a followed
  // link's target) is gone, FileAccessDenied, or "I/O error N".
  [[nodiscard]] virtual EntryKind Look(const std::string& name, Links links) const = 0;

  // Opens the entry `name` as a folder. A link is not followed unless asked; what is found
  // instead of a folder comes back as its kind. Raises EInOutError as Look.
  [[nodiscard]] virtual Opened<Folder> OpenFolder(const std::string& name, Links links) const = 0;

  // Opens the entry `name` for reading as OpenReadOnly does, and keeps it only when what was
  // opened is a regular file (read as a stream where its size is no size, as in /proc): a link
  // not followed, a folder, a pipe, a socket or a device comes back as its kind. A pipe or a
  // device may have been opened (without blocking) to see what it is, but is never read or
  // waited on. Raises EInOutError as Look.
  [[nodiscard]] virtual Opened<ByteSource> OpenFile(const std::string& name, Links links) const = 0;
};

// Opens the folder named by `path`, following links: the path a user named is taken as meant.
// Raises EInOutError with the codes of OpenReadOnly; InvalidFilename when `path` is no folder.
std::unique_ptr<Folder> OpenFolder(const std::string& path);

// Whether `path`, links followed, names a folder; false also when it cannot be looked at (the
// open that follows reports why).
bool IsFolder(const std::string& path);

// Lets the process hold as many open folders and files at once as the system allows, for walks
// of deep trees with many jobs waiting (POSIX: the soft limit of open files raised to the hard
// one; nothing to do on Windows). Returns how many more the process may open from now on: the
// limit less the descriptors open (POSIX), or SIZE_MAX where the system sets no limit that a run
// could reach (Windows, or a POSIX limit too large to count against).
std::size_t AllowManyOpenHandles();

}  // namespace os
