// Files that cannot be scanned, through real files, folders and process limits.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <functional>

#include "ChildProcess.h"
#include "MarkerFixtures.h"
#include "scan/ScanDrawing.h"
#include "tests/support/InOutErrorAssertions.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

TEST(ScanDrawingErrors, SortsWhatIsWrongWithThePathOntoItsCode) {
  const TempFolder folder;
  const fs::path file = folder.Write("drawing.dwg", MarkerBytes());
  fs::create_directory(folder.Path() / "folder.dwg");
  const struct {
    const char* name;
    std::string path;
    int code;
    const char* message;
  } rows[] = {
      {"a missing file in an existing folder", (folder.Path() / "missing.dwg").string(), 2,
       "File not found"},
      {"a missing file in the current folder", "no-such-drawing-here.dwg", 2, "File not found"},
      {"a folder on the path that does not exist", (folder.Path() / "no-folder" / "a.dwg").string(),
       3, "Invalid filename"},
      {"a file used as a folder", (file / "a.dwg").string(), 3, "Invalid filename"},
      // Too long is said as such (Windows' ERROR_FILENAME_EXCED_RANGE), never as a missing folder.
      {"a name longer than the system allows", (folder.Path() / std::string(300, 'n')).string(),
       206, "I/O error 206"},
      {"a path longer than the system allows", std::string(5000, 'p'), 206, "I/O error 206"},
      {"a folder", (folder.Path() / "folder.dwg").string(), 5, "File access denied"},
      {"the root folder", "/", 5, "File access denied"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_IN_OUT_ERROR(ScanDrawing(row.path), row.code, row.message);
  }
}

std::string ScanReportOf(const std::string& path) {
  try {
    return ScanDrawing(path) == ScanOutcome::MarkerFound ? "found" : "absent";
  } catch (const EInOutError& error) {
    return std::to_string(error.ErrorCode()) + " " + error.what();
  }
}

TEST(ScanDrawingErrors, AFileWithoutReadPermissionIsDeniedToAnUnprivilegedUser) {
  const TempFolder folder;
  const fs::path file = folder.Write("secret.dwg", MarkerBytes());
  fs::permissions(file, fs::perms::owner_write);
  const std::string report = InChildProcess([&] {
    // Root reads any file: the scan runs as the unprivileged user "nobody" then.
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
         ::setresuid(65534, 65534, 65534) != 0)) {
      return std::string("cannot drop privileges");
    }
    return ScanReportOf(file.string());
  });
  EXPECT_EQ(report, "5 File access denied");
}

TEST(ScanDrawingErrors, RunningOutOfFileDescriptorsIsTooManyOpenFiles) {
  const TempFolder folder;
  const fs::path file = folder.Write("drawing.dwg", MarkerBytes());
  const std::string report = InChildProcess([&] {
    // With every descriptor the limit allows in use, the scan's open fails with EMFILE.
    const rlimit limit{16, 16};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
      return std::string("cannot lower the limit");
    }
    while (::dup(0) >= 0) {
    }
    return ScanReportOf(file.string());
  });
  EXPECT_EQ(report, "4 Too many open files");
}

}  // namespace
