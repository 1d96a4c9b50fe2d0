// Folders on Win32: listed with FindFirstFileExW, entries opened by their full path in the long
// (\\?\) form. Reparse points that stand for another name (symbolic links, junctions) are links.
#include <windows.h>

#include <cstdint>
#include <utility>

#include "Folder.h"
#include "Win32Errors.h"
#include "Win32Handle.h"
#include "Win32OpenFile.h"
#include "Win32Path.h"
#include "scan/EInOutError.h"

namespace os {
namespace {

// A reparse point that names another file or folder; others (cloud placeholders, deduplicated
// files) are the file itself to everyone who reads it. Tag 0, which Windows never gives, is how
// Wine shows a symbolic link of the Unix file system below it.
bool IsLink(DWORD attributes, DWORD reparseTag) {
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
         (reparseTag == 0 || IsReparseTagNameSurrogate(reparseTag));
}

EntryKind KindOf(DWORD attributes, DWORD reparseTag) {
  if (IsLink(attributes, reparseTag)) {
    return EntryKind::Link;
  }
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::Folder : EntryKind::File;
}

// The reparse tag of an open handle's file, or 0 when it is no reparse point.
DWORD ReparseTagOf(HANDLE handle, DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return 0;
  }
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)) {
    RaiseLastError();
  }
  return tag.ReparseTag;
}

BY_HANDLE_FILE_INFORMATION InformationOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(handle, &information)) {
    RaiseLastError();
  }
  return information;
}

// A search of FindFirstFileExW, closed on every way out.
class FindCloser {
 public:
  explicit FindCloser(HANDLE search) : search_(search) {}
  FindCloser(const FindCloser&) = delete;
  FindCloser& operator=(const FindCloser&) = delete;
  ~FindCloser() { ::FindClose(search_); }

 private:
  HANDLE search_;
};

// What the entry at `systemPath` itself is, as its folder lists it: the one view in which Wine
// shows its links as links. Raises EInOutError.
EntryKind ListedKindOf(const std::wstring& systemPath) {
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileExW(systemPath.c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    RaiseLastError();
  }
  ::FindClose(search);
  return KindOf(found.dwFileAttributes, found.dwReserved0);
}

// Opens the folder at `systemPath` for listing and for its identity; a link there is opened as
// itself unless `links` says to follow it.
UniqueHandle OpenFolderHandle(const std::wstring& systemPath, Links links) {
  const DWORD flags =
      FILE_FLAG_BACKUP_SEMANTICS | (links == Links::Followed ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  UniqueHandle handle(::CreateFileW(systemPath.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, flags, nullptr));
  if (!handle.Valid()) {
    RaiseLastError();
  }
  return handle;
}

class Win32Folder final : public Folder {
 public:
  Win32Folder(std::wstring systemPath, UniqueHandle handle,
              const BY_HANDLE_FILE_INFORMATION& information)
      : systemPath_(std::move(systemPath)),
        handle_(std::move(handle)),
        identity_{information.dwVolumeSerialNumber,
                  (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow,
                  0} {}

  [[nodiscard]] FolderIdentity Identity() const override { return identity_; }

  std::vector<FolderEntry> List() override {
    WIN32_FIND_DATAW found{};
    const std::wstring pattern = systemPath_ + L"\\*";
    const HANDLE search =
        ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                           FIND_FIRST_EX_LARGE_FETCH);
    std::vector<FolderEntry> entries;
    if (search == INVALID_HANDLE_VALUE) {
      if (::GetLastError() == ERROR_FILE_NOT_FOUND) {
        return entries;  // the root of an empty drive has not even "." and ".."
      }
      RaiseLastError();
    }
    const FindCloser closer{search};
    do {
      const std::wstring_view name = found.cFileName;
      if (name != L"." && name != L"..") {
        // In WTF-8, which names this entry again even where it is not valid UTF-16.
        entries.push_back(
            FolderEntry{Utf8FromWide(name), KindOf(found.dwFileAttributes, found.dwReserved0)});
      }
    } while (::FindNextFileW(search, &found));
    if (::GetLastError() != ERROR_NO_MORE_FILES) {
      RaiseLastError();
    }
    return entries;
  }

  [[nodiscard]] EntryKind Look(const std::string& name, Links links) const override {
    const std::wstring path = EntryPath(name);
    if (links == Links::NotFollowed) {
      return ListedKindOf(path);
    }
    UniqueHandle handle(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.Valid()) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_CANT_RESOLVE_FILENAME) {
        return EntryKind::Link;  // links that lead round in a circle
      }
      RaiseSystemError(error);
    }
    return KindOf(InformationOf(handle.Get()).dwFileAttributes, 0);
  }

  [[nodiscard]] Opened<Folder> OpenFolder(const std::string& name, Links links) const override {
    std::wstring path = EntryPath(name);
    if (links == Links::NotFollowed) {
      if (const EntryKind listed = ListedKindOf(path); listed != EntryKind::Folder) {
        return {nullptr, listed};
      }
    }
    UniqueHandle handle;
    try {
      handle = OpenFolderHandle(path, links);
    } catch (const EInOutError& error) {
      if (error.ErrorCode() == ERROR_CANT_RESOLVE_FILENAME) {
        return {nullptr, EntryKind::Link};
      }
      throw;
    }
    const BY_HANDLE_FILE_INFORMATION information = InformationOf(handle.Get());
    const EntryKind kind = KindOf(information.dwFileAttributes,
                                  ReparseTagOf(handle.Get(), information.dwFileAttributes));
    if (kind != EntryKind::Folder) {
      return {nullptr, kind};  // a file, or a link not followed
    }
    return {std::make_unique<Win32Folder>(std::move(path), std::move(handle), information),
            EntryKind::Folder};
  }

  [[nodiscard]] Opened<ByteSource> OpenFile(const std::string& name, Links links) const override {
    const std::wstring path = EntryPath(name);
    if (links == Links::NotFollowed) {
      if (const EntryKind listed = ListedKindOf(path); listed != EntryKind::File) {
        return {nullptr, listed};
      }
    }
    UniqueHandle handle;
    try {
      handle = OpenForReading(path, links == Links::Followed ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    } catch (const EInOutError& error) {
      if (error.ErrorCode() == ERROR_CANT_RESOLVE_FILENAME) {
        return {nullptr, EntryKind::Link};
      }
      if (error.ErrorCode() == FileAccessDenied) {
        // A folder cannot be opened as a file; what is there now tells the two apart.
        const EntryKind kind = Look(name, links);
        if (kind != EntryKind::File) {
          return {nullptr, kind};
        }
      }
      throw;
    }
    const BY_HANDLE_FILE_INFORMATION information = InformationOf(handle.Get());
    const EntryKind kind = KindOf(information.dwFileAttributes,
                                  ReparseTagOf(handle.Get(), information.dwFileAttributes));
    if (kind != EntryKind::File || ::GetFileType(handle.Get()) != FILE_TYPE_DISK) {
      return {nullptr, kind == EntryKind::File ? EntryKind::Unknown : kind};
    }
    return {DiskFileOf(std::move(handle)), EntryKind::File};
  }

 private:
  [[nodiscard]] std::wstring EntryPath(const std::string& name) const {
    return CheckedLength(systemPath_ + L"\\" + WideFromUtf8(name));
  }

  std::wstring systemPath_;  // in the \\?\ form
  UniqueHandle handle_;      // held open so that the folder keeps its identity while listed
  FolderIdentity identity_;
};

}  // namespace

std::unique_ptr<Folder> OpenFolder(const std::string& path) {
  std::wstring systemPath = SystemPath(path);
  UniqueHandle handle = OpenFolderHandle(systemPath, Links::Followed);
  const BY_HANDLE_FILE_INFORMATION information = InformationOf(handle.Get());
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    throw EInOutError(InvalidFilename);
  }
  // Entries are named by appending a separator and the name; the long form takes no doubled one.
  while (systemPath.back() == L'\\') {
    systemPath.pop_back();
  }
  return std::make_unique<Win32Folder>(std::move(systemPath), std::move(handle), information);
}

bool IsFolder(const std::string& path) {
  try {
    const DWORD attributes = ::GetFileAttributesW(SystemPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  } catch (const EInOutError&) {
    return false;  // the open that follows reports why
  }
}

// Windows sets no low limit on a process's open handles: some 16 million, far beyond what a walk
// holds.
std::size_t AllowManyOpenHandles() { return SIZE_MAX; }

}  // namespace os
