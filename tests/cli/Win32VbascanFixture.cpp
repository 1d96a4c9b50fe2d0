// The parts of the vbascan tests' frame that only Windows has.
#include <windows.h>

#include <stdexcept>

#include "VbascanFixture.h"
#include "tests/support/Utf8Path.h"
#include "tests/support/Win32Links.h"

const char* const SkippedEntryReason = "symbolic link, not followed without -L";
// ERROR_SHARING_VIOLATION, passed on as the system gives it.
const char* const UnreadableEntryMessage = "I/O error 32.";

UnreadableEntry::UnreadableEntry(std::filesystem::path path) : path_(std::move(path)) {
  // A folder opens only with backup semantics; share mode 0 keeps every other open out.
  const HANDLE handle = ::CreateFileW(path_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("cannot hold " + path_.string() + ": " +
                             std::to_string(::GetLastError()));
  }
  handle_ = handle;
}

UnreadableEntry::~UnreadableEntry() { ::CloseHandle(handle_); }

void VbascanTest::MakeSkippedEntry(const std::string& relativePath) const {
  const std::filesystem::path link = Folder() / Utf8Path(relativePath);
  std::filesystem::create_directories(link.parent_path());
  MakeFolderLink(link, Folder());
}

void VbascanTest::MarkHidden(const std::string& relativePath) const {
  if (!::SetFileAttributesW((Folder() / Utf8Path(relativePath)).c_str(),
                            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) {
    throw std::runtime_error("cannot hide " + relativePath);
  }
}
