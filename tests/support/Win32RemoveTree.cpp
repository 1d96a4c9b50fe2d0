// Removing a test's folder on Windows: through long paths, read-only files and links, never into
// what a link leads to.
#include <windows.h>

#include <utility>
#include <vector>

#include "RemoveTree.h"
#include "Win32Links.h"

namespace {

void RemoveEntry(const std::wstring& path, DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    ::SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      RemoveFolderLink(path);
    } else {
      ::DeleteFileW(path.c_str());
    }
    return;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    ::DeleteFileW(path.c_str());
    return;
  }
  // Links go first: Wine no longer lists a link whose target has gone.
  std::vector<std::pair<std::wstring, DWORD>> links;
  std::vector<std::pair<std::wstring, DWORD>> others;
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW((path + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring_view name = found.cFileName;
      if (name != L"." && name != L"..") {
        auto& into = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? links : others;
        into.emplace_back(path + L"\\" + found.cFileName, found.dwFileAttributes);
      }
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
  }
  for (const auto* entries : {&links, &others}) {
    for (const auto& [entry, entryAttributes] : *entries) {
      RemoveEntry(entry, entryAttributes);
    }
  }
  ::RemoveDirectoryW(path.c_str());
}

}  // namespace

void RemoveTree(const std::filesystem::path& folder) {
  const std::wstring path = L"\\\\?\\" + std::filesystem::absolute(folder).wstring();
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    RemoveEntry(path, attributes);
  }
}
