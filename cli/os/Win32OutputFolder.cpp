// The folder --extract writes into, on Windows: files made with CREATE_NEW under its full path.
#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "cli/os/OutputFolder.h"
#include "scan/EInOutError.h"
#include "scan/os/Win32Errors.h"
#include "scan/os/Win32Handle.h"
#include "scan/os/Win32Path.h"

namespace os {
namespace {

class Win32OutputFolder final : public OutputFolder {
 public:
  explicit Win32OutputFolder(std::wstring folder) : folder_(std::move(folder)) {}

  bool CreateNew(const std::string& name, std::span<const unsigned char> bytes) override {
    const std::wstring path = CheckedLength(folder_ + L"\\" + WideFromUtf8(name));
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
        return false;
      }
      RaiseSystemError(error);
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
      constexpr std::size_t MostAtOnce = std::size_t{1} << 30U;
      const auto count = static_cast<DWORD>(std::min(bytes.size() - written, MostAtOnce));
      DWORD done = 0;
      if (::WriteFile(file.Get(), bytes.data() + written, count, &done, nullptr) == 0) {
        const DWORD error = ::GetLastError();
        file.Reset();
        ::DeleteFileW(path.c_str());
        RaiseSystemError(error);
      }
      written += done;
    }
    return true;
  }

 private:
  std::wstring folder_;  // its full path, with the \\?\ prefix
};

bool IsEmpty(const std::wstring& folder) {
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW(CheckedLength(folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) {
      return true;
    }
    RaiseSystemError(error);
  }
  bool empty = true;
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") {
      empty = false;
      break;
    }
  } while (::FindNextFileW(search, &found) != 0);
  ::FindClose(search);
  return empty;
}

}  // namespace

OpenedOutputFolder OpenOutputFolder(const std::string& path) {
  std::wstring folder = SystemPath(path);
  while (folder.size() > 7 && (folder.back() == L'\\' || folder.back() == L'/')) {
    folder.pop_back();  // "out\" names the folder "out"; the names are joined with one backslash
  }
  OpenedOutputFolder opened;
  if (::CreateDirectoryW(folder.c_str(), nullptr) == 0) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_ALREADY_EXISTS) {
      RaiseSystemError(error);
    }
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      RaiseLastError();
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      RaiseSystemError(ERROR_DIRECTORY);
    }
    opened.empty = IsEmpty(folder);
  }
  opened.folder = std::make_unique<Win32OutputFolder>(std::move(folder));
  return opened;
}

}  // namespace os
