// Folder links for the Windows tests: junctions, and under Wine links made on the Unix side.
#include "Win32Links.h"

#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {

// Wine's own way from a Windows path to the Unix one below it; absent on Windows.
using UnixFileName = char* (*)(const wchar_t*);

UnixFileName WineUnixFileName() {
  const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  return kernel == nullptr ? nullptr
                           : reinterpret_cast<UnixFileName>(reinterpret_cast<void*>(
                                 ::GetProcAddress(kernel, "wine_get_unix_file_name")));
}

std::string UnixPath(UnixFileName convert, const std::filesystem::path& path) {
  char* unix = convert(path.c_str());
  if (unix == nullptr) {
    throw std::runtime_error("no Unix path for " + path.string());
  }
  std::string text = unix;
  ::HeapFree(::GetProcessHeap(), 0, unix);
  return text;
}

bool Listed(const std::filesystem::path& link) {
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW(link.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    return false;
  }
  ::FindClose(search);
  return true;
}

// Runs a Unix program under Wine, which starts one as it starts any program, and waits until
// `done` holds: Wine may signal the end of a Unix program before it has run.
void RunUnix(const wchar_t* program, std::wstring command, const std::function<bool()>& done) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(program, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
    throw std::runtime_error("cannot start a Unix program: " + std::to_string(::GetLastError()));
  }
  ::WaitForSingleObject(process.hProcess, 30000);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(process.hThread);
  for (int waited = 0; waited < 1000 && !done(); ++waited) {
    ::Sleep(10);
  }
}

std::wstring Quoted(UnixFileName convert, const std::filesystem::path& path) {
  return L"\"" + std::filesystem::path(UnixPath(convert, path)).wstring() + L"\"";
}

// On Windows: a junction, which any user may make.
void MakeJunction(const std::filesystem::path& link, const std::filesystem::path& target) {
  std::filesystem::create_directory(link);
  const HANDLE handle =
      ::CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("cannot open the junction's folder");
  }
  const std::wstring substitute = L"\\??\\" + std::filesystem::absolute(target).wstring();
  const std::wstring print = std::filesystem::absolute(target).wstring();
  // REPARSE_DATA_BUFFER for a mount point: tag, lengths, then both names, each ended by a NUL.
  const std::size_t names = (substitute.size() + 1 + print.size() + 1) * sizeof(wchar_t);
  std::vector<unsigned char> buffer(16 + names);
  const auto put16 = [&](std::size_t at, std::size_t value) {
    const auto word = static_cast<WORD>(value);
    std::memcpy(buffer.data() + at, &word, sizeof word);
  };
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  std::memcpy(buffer.data(), &tag, sizeof tag);
  put16(4, 8 + names);                                   // ReparseDataLength
  put16(8, 0);                                           // SubstituteNameOffset
  put16(10, substitute.size() * sizeof(wchar_t));        // SubstituteNameLength
  put16(12, (substitute.size() + 1) * sizeof(wchar_t));  // PrintNameOffset
  put16(14, print.size() * sizeof(wchar_t));             // PrintNameLength
  std::memcpy(buffer.data() + 16, substitute.c_str(), substitute.size() * sizeof(wchar_t));
  std::memcpy(buffer.data() + 16 + (substitute.size() + 1) * sizeof(wchar_t), print.c_str(),
              print.size() * sizeof(wchar_t));
  DWORD returned = 0;
  const bool made =
      ::DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, buffer.data(),
                        static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr) != 0;
  ::CloseHandle(handle);
  if (!made) {
    throw std::runtime_error("cannot make a junction: " + std::to_string(::GetLastError()));
  }
}

}  // namespace

void MakeFolderLink(const std::filesystem::path& link, const std::filesystem::path& target) {
  if (const UnixFileName convert = WineUnixFileName()) {
    RunUnix(L"Z:\\bin\\ln", L"ln -s " + Quoted(convert, target) + L" " + Quoted(convert, link),
            [&] { return Listed(link); });
  } else {
    MakeJunction(link, target);
  }
  // The link must be there and be listed as one, or the test that uses it proves nothing.
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW(link.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("the link " + link.string() + " was not made");
  }
  ::FindClose(search);
  if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    throw std::runtime_error("the link " + link.string() + " is not listed as a link");
  }
}

void RemoveFolderLink(const std::filesystem::path& link) {
  // Wine removes what its link leads to, not the link, when asked through Win32.
  if (const UnixFileName convert = WineUnixFileName()) {
    RunUnix(L"Z:\\bin\\rm", L"rm -f " + Quoted(convert, link), [&] { return !Listed(link); });
  } else {
    ::RemoveDirectoryW(link.c_str());
  }
}
