// Files, pipes and standard input on Win32, behind the ByteSource interface.
#include <windows.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "ByteSource.h"
#include "Win32Errors.h"
#include "Win32Handle.h"
#include "Win32OpenFile.h"
#include "Win32Path.h"
#include "scan/EInOutError.h"

namespace os {
namespace {

// ReadFile takes a 32-bit count; larger reads go in pieces of this size.
constexpr std::size_t LargestRead = std::size_t{1} << 30;

std::uint64_t SizeOf(HANDLE file) {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file, &size)) {
    RaiseLastError();
  }
  return static_cast<std::uint64_t>(size.QuadPart);
}

// A FILETIME's count of 100 ns since 1601-01-01 UTC as nanoseconds since 1970-01-01 UTC.
std::int64_t UnixNanoseconds(std::int64_t fileTime) {
  constexpr std::int64_t From1601To1970 = 116'444'736'000'000'000;
  constexpr std::int64_t NanosecondsPerTick = 100;
  return (fileTime - From1601To1970) * NanosecondsPerTick;
}

std::int64_t Ticks(const FILETIME& time) {
  return static_cast<std::int64_t>((std::uint64_t{time.dwHighDateTime} << 32U) |
                                   time.dwLowDateTime);
}

// A file on a disk, read at any offset; concurrent reads are safe because each carries its own
// offset in an OVERLAPPED and none relies on the file pointer.
class DiskFile final : public ByteSource {
 public:
  DiskFile(UniqueHandle handle, std::uint64_t sizeAtOpen)
      : handle_(std::move(handle)), sizeAtOpen_(sizeAtOpen) {}

  std::optional<std::uint64_t> CurrentSize() override {
    // The size asked right after the open serves the first end test, which comes next.
    if (sizeAtOpen_) {
      return std::exchange(sizeAtOpen_, std::nullopt);
    }
    return SizeOf(handle_.Get());
  }

  // Fills `into` unless the file ends or a read fails first.
  std::size_t ReadAt(std::uint64_t offset, std::span<unsigned char> into) override {
    std::size_t filled = 0;
    while (filled < into.size()) {
      const std::uint64_t at = offset + filled;
      OVERLAPPED where{};
      where.Offset = static_cast<DWORD>(at);
      where.OffsetHigh = static_cast<DWORD>(at >> 32);
      const auto wanted = static_cast<DWORD>(std::min(into.size() - filled, LargestRead));
      DWORD got = 0;
      if (!::ReadFile(handle_.Get(), into.data() + filled, wanted, &got, &where)) {
        const DWORD error = ::GetLastError();
        // A read that starts at or past the end; or a failure after bytes that came, which the
        // read starting at the failing byte raises.
        if (error == ERROR_HANDLE_EOF || filled > 0) {
          break;
        }
        RaiseSystemError(error);
      }
      if (got == 0) {
        break;
      }
      filled += got;
    }
    return filled;
  }

  // The change time, which BY_HANDLE_FILE_INFORMATION lacks, comes from FILE_BASIC_INFO.
  std::optional<FileStamp> Stamp() override {
    BY_HANDLE_FILE_INFORMATION information{};
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandle(handle_.Get(), &information) ||
        !::GetFileInformationByHandleEx(handle_.Get(), FileBasicInfo, &basic, sizeof basic)) {
      RaiseLastError();
    }
    return FileStamp{
        (std::uint64_t{information.nFileSizeHigh} << 32U) | information.nFileSizeLow,
        UnixNanoseconds(Ticks(information.ftLastWriteTime)),
        UnixNanoseconds(basic.ChangeTime.QuadPart), information.dwVolumeSerialNumber,
        (std::uint64_t{information.nFileIndexHigh} << 32U) | information.nFileIndexLow};
  }

 private:
  UniqueHandle handle_;
  std::optional<std::uint64_t> sizeAtOpen_;
};

// A pipe, read front to back until its writer closes it. Standard input is one too, not owned.
class PipeStream final : public ByteSource {
 public:
  explicit PipeStream(HANDLE pipe, UniqueHandle owned = {})
      : pipe_(pipe), owned_(std::move(owned)) {}

  std::optional<std::uint64_t> CurrentSize() override { return std::nullopt; }

  std::size_t ReadAt(std::uint64_t /*offset*/, std::span<unsigned char> into) override {
    const auto wanted = static_cast<DWORD>(std::min(into.size(), LargestRead));
    DWORD got = 0;
    if (!::ReadFile(pipe_, into.data(), wanted, &got, nullptr)) {
      const DWORD error = ::GetLastError();
      // The writer closed its end, or a server disconnected its pipe after writing; or a message
      // pipe delivered a part of a longer message.
      if (error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED ||
          error == ERROR_HANDLE_EOF) {
        return 0;
      }
      if (error != ERROR_MORE_DATA) {
        RaiseSystemError(error);
      }
    }
    return got;
  }

 private:
  HANDLE pipe_;
  UniqueHandle owned_;
};

}  // namespace

UniqueHandle OpenForReading(const std::wstring& systemPath, DWORD flags) {
  // Read only and never created; others may read, write, rename and delete the file meanwhile.
  UniqueHandle handle(::CreateFileW(systemPath.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN | flags, nullptr));
  if (!handle.Valid()) {
    RaiseLastError();
  }
  return handle;
}

std::unique_ptr<ByteSource> DiskFileOf(UniqueHandle handle) {
  const std::uint64_t size = SizeOf(handle.Get());
  return std::make_unique<DiskFile>(std::move(handle), size);
}

std::unique_ptr<ByteSource> OpenReadOnly(const std::string& path) {
  UniqueHandle handle = OpenForReading(SystemPath(path), 0);
  ::SetLastError(ERROR_SUCCESS);
  switch (::GetFileType(handle.Get())) {
    case FILE_TYPE_DISK:
      return DiskFileOf(std::move(handle));
    case FILE_TYPE_PIPE: {
      const HANDLE pipe = handle.Get();
      return std::make_unique<PipeStream>(pipe, std::move(handle));
    }
    default:
      if (::GetLastError() != ERROR_SUCCESS) {
        RaiseLastError();
      }
      // A console, a serial port, NUL or a printer: no file to read, and a read could wait for
      // input that never comes. Such a path is refused like a folder.
      throw EInOutError(FileAccessDenied);
  }
}

std::unique_ptr<ByteSource> StandardInput() {
  return std::make_unique<PipeStream>(::GetStdHandle(STD_INPUT_HANDLE));
}

}  // namespace os
