// ScanDrawing on what only Windows has: Win32 error codes, sharing, devices, consoles, named pipes,
// the many forms of a path, and files over 4 GiB.
#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "FileState.h"
#include "MarkerFixtures.h"
#include "scan/ScanDrawing.h"
#include "tests/support/InOutErrorAssertions.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Utf8Path.h"
#include "tests/support/Win32PipeServer.h"

namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Another program's handle on a file, with the sharing it allows; closed at the end of the scope.
class OtherHandle {
 public:
  OtherHandle(const fs::path& path, DWORD access, DWORD sharing)
      : handle_(::CreateFileW(path.c_str(), access, sharing, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  OtherHandle(const OtherHandle&) = delete;
  OtherHandle& operator=(const OtherHandle&) = delete;
  ~OtherHandle() {
    if (Opened()) {
      ::CloseHandle(handle_);
    }
  }
  [[nodiscard]] bool Opened() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// Runs the scope in another current folder.
class CurrentFolder {
 public:
  explicit CurrentFolder(const fs::path& folder) : previous_(fs::current_path()) {
    fs::current_path(folder);
  }
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;
  ~CurrentFolder() { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

TEST(Win32ScanDrawing, PassesTheWin32CodeOfEachFailureOn) {
  const TempFolder folder;
  const fs::path file = folder.Write("drawing.dwg", MarkerBytes());
  const fs::path held = folder.Write("held.dwg", MarkerBytes());
  fs::create_directory(folder.Path() / "folder.dwg");
  // Another program holds this file open and shares it with nobody.
  const OtherHandle exclusive(held, GENERIC_READ, 0);
  ASSERT_TRUE(exclusive.Opened());
  const std::string base = Utf8String(folder.Path());
  const std::string filePath = Utf8String(file);
  const struct {
    const char* name;
    std::string path;
    int code;
    const char* message;
  } rows[] = {
      {"a missing file", base + "\\missing.dwg", 2, "File not found"},
      {"a folder on the path that does not exist", base + "\\no-folder\\a.dwg", 3,
       "Invalid filename"},
      {"a file used as a folder", Utf8String(file) + "\\a.dwg", 3, "Invalid filename"},
      {"an empty path", "", 3, "Invalid filename"},
      // The system names no cause of this failure: it must not read as its "success", 0.
      {"a path of blanks", "   ", 3, "Invalid filename"},
      {"a pair of quotes around nothing", "\"\"", 3, "Invalid filename"},
      {"a quote only before the path", "\"" + filePath, 123, "I/O error 123"},
      {"a quote only after the path", filePath + "\"", 123, "I/O error 123"},
      {"two pairs of quotes", "\"\"" + filePath + "\"\"", 123, "I/O error 123"},
      {"a folder", base + "\\folder.dwg", 5, "File access denied"},
      {"a file held open without sharing", Utf8String(held), 32, "I/O error 32"},
      {"a name with a question mark", base + "\\what?.dwg", 123, "I/O error 123"},
      {"a name with a star", base + "\\*.dwg", 123, "I/O error 123"},
      // Never a shorter name, and never the file that the bytes before the NUL name.
      {"a NUL inside the path", Utf8String(file) + std::string("\0.txt", 5), 123, "I/O error 123"},
      // Never a file whose name the replacement character makes.
      {"a path that is not UTF-8", base + "\\v\xfdkres.dwg", 1113, "I/O error 1113"},
      {"a named pipe that nobody serves", "\\\\.\\pipe\\vbatest-nobody-serves-this", 2,
       "File not found"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // As in a program that has met no failure yet: the system's last error is "success".
    ::SetLastError(ERROR_SUCCESS);
    EXPECT_IN_OUT_ERROR(ScanDrawing(row.path), row.code, row.message);
  }
}

TEST(Win32ScanDrawing, RefusesDevicesWithoutReadingThem) {
  const TempFolder folder;
  // A serial port or an auxiliary device could keep a read waiting for ever; NUL is no file.
  const std::string inFolder = Utf8String(folder.Path() / "NUL.dwg");
  for (const std::string& device : {std::string("NUL"), std::string("nul"), std::string("AUX"),
                                    std::string("COM1"), std::string("\\\\.\\NUL"), inFolder}) {
    EXPECT_IN_OUT_ERROR(ScanDrawing(device), FileAccessDenied, "File access denied");
  }
}

// The test program's own console for the scope, made afresh: Wine starts a program without one.
class FreshConsole {
 public:
  FreshConsole()
      : input_(::GetStdHandle(STD_INPUT_HANDLE)),
        output_(::GetStdHandle(STD_OUTPUT_HANDLE)),
        errors_(::GetStdHandle(STD_ERROR_HANDLE)) {
    ::FreeConsole();
    made_ = ::AllocConsole() != 0;
    // The test's output keeps going where it went.
    ::SetStdHandle(STD_INPUT_HANDLE, input_);
    ::SetStdHandle(STD_OUTPUT_HANDLE, output_);
    ::SetStdHandle(STD_ERROR_HANDLE, errors_);
  }
  FreshConsole(const FreshConsole&) = delete;
  FreshConsole& operator=(const FreshConsole&) = delete;
  ~FreshConsole() { ::FreeConsole(); }
  [[nodiscard]] bool Made() const { return made_; }

 private:
  HANDLE input_;
  HANDLE output_;
  HANDLE errors_;
  bool made_ = false;
};

// The console's names, refused alike by a program with a console and by one without (the window).
void ExpectConsoleRefused() {
  for (const char* name : {"CON", "con", "CONIN$", "CONOUT$", "\\\\.\\CON"}) {
    SCOPED_TRACE(name);
    EXPECT_IN_OUT_ERROR(ScanDrawing(name), FileAccessDenied, "File access denied");
  }
}

TEST(Win32ScanDrawing, RefusesTheConsoleWithoutWaitingForInput) {
  const FreshConsole console;
  ASSERT_TRUE(console.Made());
  // A read would wait for a key that nobody presses; the test's time limit would end it.
  ExpectConsoleRefused();
}

TEST(Win32ScanDrawing, RefusesTheConsoleAlikeWithoutOne) {
  ::FreeConsole();
  ExpectConsoleRefused();
}

// The pieces as a pipe's server takes them.
std::vector<std::string> Pieces(const std::vector<Bytes>& pieces) {
  std::vector<std::string> texts;
  for (const Bytes& piece : pieces) {
    texts.emplace_back(piece.begin(), piece.end());
  }
  return texts;
}

TEST(Win32ScanDrawing, ReadsANamedPipeAsAStreamToItsEnd) {
  const Bytes marker = MarkerBytes();
  const struct {
    const char* name;
    std::vector<Bytes> pieces;
    ScanOutcome outcome;
    PipeEnd end = PipeEnd::Closed;
  } rows[] = {
      {"the marker split over two writes",
       {Concat({Ascii("AC1032"), MarkerPrefix(9)}), Bytes(marker.begin() + 9, marker.end())},
       ScanOutcome::MarkerFound},
      {"bytes without the marker",
       {Ascii("AC1032 no macros"), Ascii(" here")},
       ScanOutcome::MarkerAbsent},
      {"nothing before the writer closes", {}, ScanOutcome::MarkerAbsent},
      {"the server disconnects after the marker",
       {marker},
       ScanOutcome::MarkerFound,
       PipeEnd::Disconnected},
      {"the server disconnects after bytes without it",
       {Ascii("AC1032 no macros")},
       ScanOutcome::MarkerAbsent,
       PipeEnd::Disconnected},
  };
  int serial = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string name = "\\\\.\\pipe\\vbatest-" + std::to_string(::GetCurrentProcessId()) +
                             "-" + std::to_string(++serial);
    const PipeServer server(std::wstring(name.begin(), name.end()), Pieces(row.pieces), row.end);
    ASSERT_TRUE(server.Serving());
    EXPECT_EQ(ScanDrawing(name), row.outcome);
  }
}

// A Windows name is any sequence of 16-bit units. Wine's disks cannot hold a name with a
// surrogate without its pair, its named pipes can: two pipes whose names differ only where one
// holds the lone surrogate and the other U+FFFD, which a lossy conversion would make of it.
TEST(Win32ScanDrawing, OpensANameWithAnUnpairedSurrogateByThatName) {
  const std::string base = "\\\\.\\pipe\\vbatest-" + std::to_string(::GetCurrentProcessId());
  const std::string replaced = base +
                               "-a\xEF\xBF\xBD"
                               "b";  // U+FFFD
  const struct {
    wchar_t surrogate;
    const char* wtf8;  // the name as the window and vbascan hold it: the unit in three bytes
  } rows[] = {{L'\xD800', "\xED\xA0\x80"}, {L'\xDFFF', "\xED\xBF\xBF"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.surrogate));
    const std::wstring wideBase(base.begin(), base.end());
    const PipeServer meant(wideBase + L"-a" + row.surrogate + L"b", Pieces({MarkerBytes()}));
    const PipeServer other(wideBase +
                               L"-a\xFFFD"
                               L"b",
                           Pieces({Ascii("AC1032 no macros")}));
    ASSERT_TRUE(meant.Serving() && other.Serving());
    EXPECT_EQ(ScanDrawing(base + "-a" + row.wtf8 + "b"), ScanOutcome::MarkerFound);
    // Each server waits for its client: the other one is served by a scan of its own.
    EXPECT_EQ(ScanDrawing(replaced), ScanOutcome::MarkerAbsent);
  }
}

TEST(Win32ScanDrawing, FindsTheFileWhateverFormItsPathTakes) {
  const TempFolder folder;
  const fs::path sub = folder.Path() / Utf8Path("výkresy");
  fs::create_directory(sub);
  WriteFile(sub / Utf8Path("výkres s makry.dwg"), Concat({Ascii("AC1032"), MarkerBytes()}));
  std::string forward = Utf8String(sub / Utf8Path("výkres s makry.dwg"));
  std::replace(forward.begin(), forward.end(), '\\', '/');
  const fs::path hidden = sub / "hidden.dwg";
  WriteFile(hidden, MarkerBytes());
  ::SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  const CurrentFolder inside(folder.Path());
  const struct {
    const char* name;
    std::string path;
  } rows[] = {
      {"a Czech name, absolute", Utf8String(sub / Utf8Path("výkres s makry.dwg"))},
      {"forward slashes, absolute", forward},
      {"forward slashes, relative", "výkresy/výkres s makry.dwg"},
      {"both slashes and a dot folder, relative", "./výkresy\\výkres s makry.dwg"},
      {"the system's own long form", "\\\\?\\" + Utf8String(sub / Utf8Path("výkres s makry.dwg"))},
      {"a hidden system file", "výkresy\\hidden.dwg"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ScanDrawing(row.path), ScanOutcome::MarkerFound) << row.name << ": " << row.path;
  }
}

TEST(Win32ScanDrawing, OpensPathsLongerThanMaxPathAbsoluteAndRelative) {
  const TempFolder folder;
  // Folders of 100 characters each: the long form is needed to make them, and to read the file.
  fs::path deep = L"\\\\?\\" + folder.Path().wstring();
  std::string relative;
  for (int level = 0; level < 4; ++level) {
    const std::string name(100, static_cast<char>('a' + level));
    deep /= name;
    relative += name + "\\";
    ASSERT_TRUE(::CreateDirectoryW(deep.c_str(), nullptr)) << ::GetLastError();
  }
  WriteFile(deep / "drawing.dwg", MarkerBytes());
  const std::string absolute = Utf8String(folder.Path()) + "\\" + relative + "drawing.dwg";
  ASSERT_GT(absolute.size(), 400U);
  EXPECT_EQ(ScanDrawing(absolute), ScanOutcome::MarkerFound);
  const CurrentFolder inside(folder.Path());
  EXPECT_EQ(ScanDrawing(relative + "drawing.dwg"), ScanOutcome::MarkerFound);
}

// The system takes a path of at most 32,766 units in the \\?\ form (32,767 with its NUL). Beyond
// that it counts the length in 16 bits: a path of 32,768 units more than an existing file's
// would open that file. Every such path is refused before the system sees it.
TEST(Win32ScanDrawing, RefusesAPathLongerThanTheSystemTakesRatherThanCuttingIt) {
  const TempFolder folder;
  const fs::path file = folder.Write("macros.dwg", MarkerBytes());
  const std::string absolute = Utf8String(file);
  const std::size_t longForm = 4 + absolute.size();  // with \\?\ before it
  // The file's path, a separator and a tail that makes the long form `units` long.
  const auto tailed = [&](const std::string& path, std::size_t units) {
    return path + "\\" + std::string(units - longForm - 1, 'x');
  };
  const auto czechTailed = [&](std::size_t units) {
    std::string tail;
    for (std::size_t letter = longForm + 1; letter < units; ++letter) {
      tail += "\xC5\x99";
    }
    return absolute + "\\" + tail;
  };
  const CurrentFolder inside(folder.Path());
  const struct {
    const char* name;
    std::string path;
    int code;
    const char* message;
  } rows[] = {
      // The longest path taken: the system itself finds a file used as a folder.
      {"32,766 units", tailed(absolute, 32766), 3, "Invalid filename"},
      {"32,767 units", tailed(absolute, 32767), 206, "I/O error 206"},
      {"cut back to the file", tailed(absolute, 32768 + longForm), 206, "I/O error 206"},
      {"in the long form, cut back to the file",
       std::string("\\\\?\\").append(tailed(absolute, 32768 + longForm)), 206, "I/O error 206"},
      {"relative, cut back to the file", tailed("macros.dwg", 32768 + longForm), 206,
       "I/O error 206"},
      // Shorter than the limit itself, longer once made absolute.
      {"relative, too long when absolute", tailed("macros.dwg", 32767), 206, "I/O error 206"},
      // Counted in UTF-16 units, not in UTF-8 bytes: "ř" is two bytes and one unit.
      {"Czech letters, cut back to the file", czechTailed(32768 + longForm), 206, "I/O error 206"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_IN_OUT_ERROR(ScanDrawing(row.path), row.code, row.message);
  }
}

TEST(Win32ScanDrawing, OthersMayWriteAndDeleteTheFileWhileItIsOpen) {
  const TempFolder folder;
  const fs::path file = folder.Write("shared.dwg", MarkerBytes());
  const auto source = os::OpenReadOnly(Utf8String(file));
  {
    // A writer that itself allows only readers beside it: possible only if our handle shares
    // writing.
    const OtherHandle writer(file, GENERIC_WRITE, FILE_SHARE_READ);
    EXPECT_TRUE(writer.Opened()) << "error " << ::GetLastError();
  }
  EXPECT_TRUE(::DeleteFileW(file.c_str())) << "error " << ::GetLastError();
}

TEST(Win32ScanDrawing, ScansAFileOver4GiBWholeAndFindsAMarkerPastThe4GiBLine) {
  const TempFolder folder;
  const fs::path file = folder.Path() / "huge.dwg";
  constexpr std::uint64_t MarkerOffset = (std::uint64_t{4} << 30) + 12345;
  {
    const HANDLE writer = ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    // A sparse file: its holes read as zeros and take no disk space.
    DWORD returned = 0;
    ::DeviceIoControl(writer, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(MarkerOffset);
    at.OffsetHigh = static_cast<DWORD>(MarkerOffset >> 32);
    DWORD written = 0;
    const bool wrote =
        ::WriteFile(writer, VbaProjectMarker.data(), VbaProjectMarker.size(), &written, &at);
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(MarkerOffset + 4096);
    const bool sized =
        ::SetFilePointerEx(writer, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(writer);
    ::CloseHandle(writer);
    ASSERT_TRUE(wrote && sized);
  }
  const auto modified = fs::last_write_time(file);
  MarkerScanner scanner(std::size_t{4} << 20);
  const ScanReport report = scanner.ScanPath(Utf8String(file));
  EXPECT_EQ(report.markerOffset, MarkerOffset);
  EXPECT_EQ(report.size, MarkerOffset + 4096);
  EXPECT_EQ(fs::last_write_time(file), modified);
}

}  // namespace
