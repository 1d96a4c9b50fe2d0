// vbascan on what only Windows has: sharing, read-only files, devices, both slashes, Czech and
// long names, each printed as the user gave it.
#include <windows.h>

#include "VbascanFixture.h"
#include "tests/support/Utf8Path.h"
#include "tests/support/Win32Links.h"
#include "tests/support/Win32PipeServer.h"

namespace {

class Win32VbascanTest : public VbascanTest {
 protected:
  [[nodiscard]] std::filesystem::path PathOf(const std::string& relativePath) const {
    return Folder() / Utf8Path(relativePath);
  }
};

TEST_F(Win32VbascanTest, ReportsEachPathAsGivenWithItsVerdictOrWin32Failure) {
  Write("macros.dwg", BytesWithMarker(100, 100));
  Write("clean.dwg", CleanBytes(300));
  Write("sub/deeper/macros.dwg", BytesWithMarker(5, 5));
  Write("new/tree/x.dwg", BytesWithMarker(5, 5));  // a backslash before n and t: no escape
  Write("výkres – přízemí.dwg", BytesWithMarker(10, 10));
  Write("read-only.dwg", BytesWithMarker(1, 1));
  ::SetFileAttributesW(PathOf("read-only.dwg").c_str(), FILE_ATTRIBUTE_READONLY);
  Write("held.dwg", BytesWithMarker(1, 1));
  // Another program holds this file open and shares it with nobody.
  const HANDLE held = ::CreateFileW(PathOf("held.dwg").c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const struct {
    const char* name;
    std::string path;
    std::string output;  // the line on standard output, if any
    std::string errors;  // the line on standard error, if any
    int exitStatus;
  } rows[] = {
      {"forward slashes", "sub/deeper/macros.dwg", "sub/deeper/macros.dwg: macros\n", "", 1},
      {"back slashes", "sub\\deeper\\macros.dwg", "sub\\deeper\\macros.dwg: macros\n", "", 1},
      {"back slashes before n and t", "new\\tree\\x.dwg", "new\\tree\\x.dwg: macros\n", "", 1},
      {"both, and a dot folder", "./sub\\deeper/macros.dwg", "./sub\\deeper/macros.dwg: macros\n",
       "", 1},
      {"a Czech name", "výkres – přízemí.dwg", "výkres – přízemí.dwg: macros\n", "", 1},
      {"a read-only file", "read-only.dwg", "read-only.dwg: macros\n", "", 1},
      {"a clean file", "clean.dwg", "clean.dwg: clean\n", "", 0},
      {"a file held open without sharing", "held.dwg", "", "vbascan: held.dwg: I/O error 32.\n", 2},
      {"a missing file", "missing.dwg", "", "vbascan: missing.dwg: File not found.\n", 2},
      {"a missing folder on the path", "nofolder\\x.dwg", "",
       "vbascan: nofolder\\x.dwg: Invalid filename.\n", 2},
      {"a wildcard in the name", "what?.dwg", "", "vbascan: what?.dwg: I/O error 123.\n", 2},
      {"the NUL device", "NUL", "", "vbascan: NUL: File access denied.\n", 2},
      {"a serial port", "COM1", "", "vbascan: COM1: File access denied.\n", 2},
      {"a device as a file's name", "sub\\AUX.dwg", "",
       "vbascan: sub\\AUX.dwg: File access denied.\n", 2},
      {"the console", "CON", "", "vbascan: CON: File access denied.\n", 2},
      {"a path of blanks", "   ", "", "vbascan:    : Invalid filename.\n", 2},
      // As Explorer's "Copy as path" gives it: no Windows name holds a quote.
      {"a path in quotes", "\"sub\\deeper\\macros.dwg\"", "\"sub\\deeper\\macros.dwg\": macros\n",
       "", 1},
      {"a quote before the path only", "\"clean.dwg", "", "vbascan: \"clean.dwg: I/O error 123.\n",
       2},
  };
  for (const auto& row : rows) {
    const ProcessResult run = Run({row.path});
    EXPECT_EQ(run.output, row.output) << row.name << "\n" << run.Describe();
    EXPECT_EQ(run.errors, row.errors) << row.name << "\n" << run.Describe();
    EXPECT_EQ(run.exitStatus, row.exitStatus) << row.name << "\n" << run.Describe();
  }
  ::CloseHandle(held);
}

TEST_F(Win32VbascanTest, ScansPathsLongerThanMaxPathAndPrintsThemAsGiven) {
  // Four folders of 100 characters each: over 400 characters, relative to the test's folder.
  std::string relative;
  for (int level = 0; level < 4; ++level) {
    relative += std::string(100, static_cast<char>('a' + level)) + "\\";
  }
  const std::wstring longForm =
      L"\\\\?\\" + Folder().wstring() + L"\\" + Utf8Path(relative).wstring();
  std::wstring made = L"\\\\?\\" + Folder().wstring();
  for (int level = 0; level < 4; ++level) {
    made += L"\\" + std::wstring(100, static_cast<wchar_t>(L'a' + level));
    ASSERT_TRUE(::CreateDirectoryW(made.c_str(), nullptr)) << ::GetLastError();
  }
  const std::string bytes = BytesWithMarker(10, 10);
  const HANDLE file = ::CreateFileW((longForm + L"drawing.dwg").c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  ::CloseHandle(file);

  const ProcessResult run = Run({relative + "drawing.dwg", "--json"});
  EXPECT_EQ(run.exitStatus, 1) << run.Describe();
  EXPECT_NE(run.output.find("\"path\":\"" + std::string(100, 'a')), std::string::npos)
      << run.Describe();
  EXPECT_EQ(run.output.find("\\\\?\\"), std::string::npos) << "the prefix is never shown";
  EXPECT_NE(run.output.find("\"verdict\":\"macros\""), std::string::npos) << run.Describe();
}

// A path longer than the system takes would be cut by it to another name: here to a file with
// macros that the user never named.
TEST_F(Win32VbascanTest, APathLongerThanTheSystemTakesIsRefusedNotCut) {
  Write("macros.dwg", BytesWithMarker(1, 1));
  const std::string file = Utf8String(PathOf("macros.dwg"));
  const std::size_t longForm = 4 + file.size();  // with \\?\ before it
  const std::string path = file + "\\" + std::string(32768 - 1, 'x');
  ASSERT_EQ(4 + path.size(), 32768 + longForm);
  // Longer than a command line can be: it comes in a list.
  Write("list.txt", path + "\n");
  const ProcessResult run = Run({"--files-from", "list.txt"});
  EXPECT_EQ(run.output, "") << run.Describe();
  EXPECT_EQ(run.errors, "vbascan: " + path + ": I/O error 206.\n");
  EXPECT_EQ(run.exitStatus, 2);
}

// A Windows name may hold a surrogate without its pair. Wine's disks cannot hold one, its named
// pipes can: the name given reaches the system unchanged, not as the pipe whose name has U+FFFD.
TEST_F(Win32VbascanTest, ANameWithAnUnpairedSurrogateReachesTheSystemUnchanged) {
  const std::string base = "\\\\.\\pipe\\vbascan-" + std::to_string(::GetCurrentProcessId());
  const std::wstring wideBase(base.begin(), base.end());
  const PipeServer meant(wideBase +
                             L"-a\xDC00"
                             L"b",
                         {MarkerBytes()});
  const PipeServer other(wideBase +
                             L"-a\xFFFD"
                             L"b",
                         {CleanBytes(10)});
  ASSERT_TRUE(meant.Serving() && other.Serving());
  const std::string name = base +
                           "-a\xED\xB0\x80"
                           "b";  // WTF-8: the surrogate in three bytes
  const ProcessResult run = Run({"--no-summary", name});
  // Printed to a pipe as it came; the JSON record would add its bytes in path_base64.
  EXPECT_EQ(run.output, name + ": macros\n") << run.Describe();
  EXPECT_EQ(run.exitStatus, 1) << run.Describe();
}

// Lists as Windows' tools write them: CR LF line ends (Notepad, cmd's dir /b > list.txt), UTF-8's
// byte-order mark (PowerShell 5's Out-File -Encoding utf8), a path pasted in quotes with a blank.
// A list in another code page is refused at its first line that is not UTF-8, with what to do: its
// bytes would name other files. With --null-data the entries are taken as they are.
TEST_F(Win32VbascanTest, ReadsAListAsWindowsWritesText) {
  Write("macros.dwg", BytesWithMarker(1, 1));
  Write("clean.dwg", CleanBytes(50));
  Write("výkres.dwg", BytesWithMarker(2, 2));
  const auto refusedAt = [](int line) {
    return "vbascan: list.txt: line " + std::to_string(line) +
           " is not UTF-8, so the rest of the list is not read: write the list as UTF-8 (in cmd: "
           "chcp 65001 before dir /b /s > list.txt; in PowerShell: | Out-File -Encoding utf8 "
           "list.txt)\n";
  };
  const struct {
    const char* name;
    std::string list;
    bool nulSeparated;
    std::string output;
    std::string errors;
    int exitStatus;
  } rows[] = {
      {"CR LF, a byte-order mark, quotes with a blank, CR CR LF",
       "\xEF\xBB\xBFmacros.dwg\r\n\r\n\"clean.dwg\" \r\nvýkres.dwg\r\r\n", false,
       "macros.dwg: macros\n\"clean.dwg\" : clean\nvýkres.dwg: macros\n", "", 1},
      {"the last line without its line end", "clean.dwg\r\nmacros.dwg", false,
       "clean.dwg: clean\nmacros.dwg: macros\n", "", 1},
      // cmd's dir /b > list.txt in code page 852, where "ý" is EC.
      {"the console's code page", "macros.dwg\r\nv\xECkres.dwg\r\nclean.dwg\r\n", false,
       "macros.dwg: macros\n", refusedAt(2), 3},
      // PowerShell 5's dir -Name > list.txt.
      {"UTF-16", std::string("\xFF\xFEm\0.\0d\0w\0g\0\r\0\n\0", 16), false, "", refusedAt(1), 2},
      {"NUL-separated entries are taken as they are", std::string("clean.dwg\r\0macros.dwg\0", 22),
       true, "macros.dwg: macros\n", "vbascan: clean.dwg\\r: I/O error 123.\n", 3},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Write("list.txt", row.list);
    std::vector<std::string> arguments{"--no-summary", "--files-from", "list.txt"};
    if (row.nulSeparated) {
      arguments.emplace_back("--null-data");
    }
    const ProcessResult run = Run(arguments);
    EXPECT_EQ(run.output, row.output) << run.Describe();
    EXPECT_EQ(run.errors, row.errors) << run.Describe();
    EXPECT_EQ(run.exitStatus, row.exitStatus) << run.Describe();
  }
}

TEST_F(Win32VbascanTest, ListModesAndStandardInputWorkAsOnEveryPlatform) {
  Write("a.dwg", BytesWithMarker(1, 1));
  Write("b.dwg", CleanBytes(50));
  const ProcessResult list = Run({"-l", "-0", "a.dwg", "b.dwg"});
  EXPECT_EQ(list.output, std::string("a.dwg\0", 6)) << list.Describe();
  EXPECT_EQ(list.exitStatus, 1) << list.Describe();

  const ProcessResult both = Run({"--no-summary", "a.dwg", "missing.dwg"});
  EXPECT_EQ(both.exitStatus, 3) << both.Describe();
  const ProcessResult usage = Run({"--frobnicate", "a.dwg"});
  EXPECT_EQ(usage.exitStatus, 64) << usage.Describe();
  // Options keep their POSIX form: "/l" is a path, not an option in the style of Windows.
  const ProcessResult slash = Run({"/l"});
  EXPECT_EQ(slash.errors, "vbascan: /l: File not found.\n") << slash.Describe();

  ProcessRequest input;
  input.standardInput = "AC1032" + MarkerBytes();
  const ProcessResult piped = Run({"-"}, input);
  EXPECT_EQ(piped.output, "-: macros\n") << piped.Describe();
  EXPECT_EQ(piped.exitStatus, 1) << piped.Describe();
}

TEST_F(Win32VbascanTest, WalksInNameOrderForAnyNumberOfJobsHiddenAndCzechNamesIncluded) {
  Write("tree/b.dwg", CleanBytes(10));
  Write("tree/A.dwg", BytesWithMarker(3, 3));  // capitals before small letters
  Write("tree/a-b.dwg", CleanBytes(20));
  Write("tree/výkres.dwg", BytesWithMarker(1, 1));  // "ý" is two bytes, both above "z"
  Write("tree/zz.dwg", CleanBytes(5));
  Write("tree/sub/inner.dwg", BytesWithMarker(2, 2));
  Write("tree/hidden.dwg", CleanBytes(7));
  ::SetFileAttributesW(PathOf("tree/hidden.dwg").c_str(),
                       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  const std::string expected =
      "tree\\A.dwg: macros\n"
      "tree\\a-b.dwg: clean\n"
      "tree\\b.dwg: clean\n"
      "tree\\hidden.dwg: clean\n"
      "tree\\sub\\inner.dwg: macros\n"
      "tree\\výkres.dwg: macros\n"
      "tree\\zz.dwg: clean\n";
  for (const char* jobs : {"1", "8"}) {
    const ProcessResult run = Run({"-j", jobs, "--no-summary", "tree"});
    EXPECT_EQ(run.output, expected) << "-j " << jobs << "\n" << run.Describe();
    EXPECT_EQ(run.exitStatus, 1) << run.Describe();
  }
}

TEST_F(Win32VbascanTest, AWalkJoinsNamesWithBackslashesAndKeepsTheRootAsGiven) {
  Write("tree/a.dwg", BytesWithMarker(1, 1));
  Write("tree/sub/b.dwg", CleanBytes(5));
  // The test's folder is the current folder of its drive, which the drive alone names.
  const std::string drive = Utf8String(Folder().root_name());
  const struct {
    std::string root;
    std::string output;
  } rows[] = {
      {"tree", "tree\\a.dwg: macros\ntree\\sub\\b.dwg: clean\n"},
      {"tree/", "tree/a.dwg: macros\ntree/sub\\b.dwg: clean\n"},
      {"tree\\", "tree\\a.dwg: macros\ntree\\sub\\b.dwg: clean\n"},
      {"./tree/sub", "./tree/sub\\b.dwg: clean\n"},
      {".\\tree\\sub", ".\\tree\\sub\\b.dwg: clean\n"},
      {drive + "tree", drive + "tree\\a.dwg: macros\n" + drive + "tree\\sub\\b.dwg: clean\n"},
      {drive, drive + "tree\\a.dwg: macros\n" + drive + "tree\\sub\\b.dwg: clean\n"},
  };
  for (const auto& row : rows) {
    const ProcessResult run = Run({"--no-summary", row.root});
    EXPECT_EQ(run.output, row.output) << row.root << "\n" << run.Describe();
    EXPECT_EQ(run.errors, "") << row.root << "\n" << run.Describe();
  }
  const ProcessResult json = Run({"--json", "tree"});
  EXPECT_NE(json.output.find(R"("path":"tree\\sub\\b.dwg")"), std::string::npos) << json.Describe();
}

TEST_F(Win32VbascanTest, LinksInsideFoldersAreSkippedUnlessFollowedAndALoopEnds) {
  Write("tree/real.dwg", BytesWithMarker(10, 10));
  Write("tree/sub/inner.dwg", CleanBytes(10));
  MakeFolderLink(PathOf("tree/sub/up"), PathOf("tree"));  // back to tree: a loop
  MakeFolderLink(PathOf("tree/other"), PathOf("tree/sub"));

  const ProcessResult plain = Run({"--no-summary", "tree"});
  EXPECT_EQ(plain.exitStatus, 3) << plain.Describe();
  EXPECT_EQ(plain.output, "tree\\real.dwg: macros\ntree\\sub\\inner.dwg: clean\n")
      << plain.Describe();
  EXPECT_EQ(plain.errors,
            "vbascan: tree\\other: skipped (symbolic link, not followed without -L)\n"
            "vbascan: tree\\sub\\up: skipped (symbolic link, not followed without -L)\n")
      << plain.Describe();

  ProcessRequest bounded;
  bounded.timeout = std::chrono::seconds(60);
  const ProcessResult followed = Run({"--no-summary", "-L", "tree"}, bounded);
  ASSERT_FALSE(followed.timedOut) << followed.Describe();
  EXPECT_EQ(followed.exitStatus, 3) << followed.Describe();
  EXPECT_EQ(followed.output,
            "tree\\other\\inner.dwg: clean\ntree\\real.dwg: macros\ntree\\sub\\inner.dwg: clean\n")
      << followed.Describe();
  // "up" is met twice, through "other" and through "sub": each time it leads back into the branch.
  EXPECT_EQ(followed.errors,
            "vbascan: tree\\other\\up: skipped (symbolic link loop)\n"
            "vbascan: tree\\sub\\up: skipped (symbolic link loop)\n")
      << followed.Describe();
}

}  // namespace
