// ScanDrawing on what only POSIX systems make this way: named pipes, and sparse files over 4 GiB.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "MarkerFixtures.h"
#include "scan/ScanDrawing.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

TEST(ScanDrawing, ANamedPipeIsOpenedWithoutWaitingAndTakenAsEmpty) {
  const TempFolder folder;
  const fs::path pipe = folder.Path() / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // No writer exists: a blocking open or a read would hang here.
  EXPECT_EQ(ScanDrawing(pipe.string()), ScanOutcome::MarkerAbsent);
}

TEST(ScanDrawing, ScansAFileOver4GiBWholeAndFindsAMarkerPastThe4GiBLine) {
  const TempFolder folder;
  const fs::path file = folder.Path() / "huge.dwg";
  constexpr std::uint64_t MarkerOffset = (std::uint64_t{4} << 30) + 12345;
  const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(descriptor, 0);
  // A sparse file: its holes read as zeros and take no disk space.
  ASSERT_EQ(::pwrite(descriptor, VbaProjectMarker.data(), VbaProjectMarker.size(),
                     static_cast<off_t>(MarkerOffset)),
            static_cast<ssize_t>(VbaProjectMarker.size()));
  ASSERT_EQ(::ftruncate(descriptor, static_cast<off_t>(MarkerOffset + 4096)), 0);
  ::close(descriptor);

  const auto modified = fs::last_write_time(file);
  MarkerScanner scanner(std::size_t{4} << 20);
  const ScanReport report = scanner.ScanPath(file.string());
  EXPECT_EQ(report.markerOffset, MarkerOffset);
  EXPECT_EQ(report.size, MarkerOffset + 4096);
  EXPECT_EQ(fs::last_write_time(file), modified);
}

}  // namespace
