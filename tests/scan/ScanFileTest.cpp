// ScanDrawing on real files: verdicts, files left untouched, pipes, huge and long-named files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileState.h"
#include "MarkerFixtures.h"
#include "scan/ScanDrawing.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

TEST(ScanDrawing, GivesEachFixturesVerdictAndLeavesTheFileUntouched) {
  const TempFolder folder;
  for (const MarkerFixture& fixture : MarkerFixtures()) {
    const fs::path file = folder.Write("drawing.dwg", fixture.bytes);
    const FileState before = FileState::Of(file);
    const ScanOutcome expected =
        fixture.markerOffset ? ScanOutcome::MarkerFound : ScanOutcome::MarkerAbsent;
    EXPECT_EQ(ScanDrawing(file.string()), expected) << fixture.name;
    EXPECT_TRUE(FileState::Of(file) == before) << fixture.name;
  }
}

TEST(ScanDrawing, ScansAReadOnlyFileLikeAnyOther) {
  const TempFolder folder;
  const fs::path file = folder.Write("read-only.dwg", Concat({Ascii("AC1032"), MarkerBytes()}));
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const FileState before = FileState::Of(file);
  EXPECT_EQ(ScanDrawing(file.string()), ScanOutcome::MarkerFound);
  EXPECT_TRUE(FileState::Of(file) == before);
}

TEST(ScanDrawing, TakesAPathExactlyAsGivenWithBlanksAndRelativeToTheCurrentFolder) {
  const TempFolder folder;
  folder.Write(" padded.dwg ", MarkerBytes());
  folder.Write("padded.dwg", Ascii("no marker here"));
  const fs::path previous = fs::current_path();
  fs::current_path(folder.Path());
  const ScanOutcome padded = ScanDrawing(" padded.dwg ");
  const ScanOutcome plain = ScanDrawing("padded.dwg");
  fs::current_path(previous);
  EXPECT_EQ(padded, ScanOutcome::MarkerFound);
  EXPECT_EQ(plain, ScanOutcome::MarkerAbsent);
}

TEST(ScanDrawing, OpensTheWholeLongPathNotItsFirst259Characters) {
  const TempFolder folder;
  // Nested folders make a path of over 300 characters; a file at its first 259 characters would be
  // another file, and its verdict the wrong one.
  fs::path deep = folder.Path();
  while (deep.string().size() < 300) {
    deep /= std::string(40, 'd');
  }
  fs::create_directories(deep);
  const std::string longPath = (deep / "drawing-with-macros.dwg").string();
  std::ofstream(longPath, std::ios::binary)
      .write(reinterpret_cast<const char*>(VbaProjectMarker.data()), VbaProjectMarker.size());
  const std::string cut = longPath.substr(0, 259);
  fs::create_directories(fs::path(cut).parent_path());
  std::ofstream(cut, std::ios::binary) << "clean";
  EXPECT_EQ(ScanDrawing(longPath), ScanOutcome::MarkerFound);
  EXPECT_EQ(ScanDrawing(cut), ScanOutcome::MarkerAbsent);
}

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

  const timespec modified = FileState::ModifiedTime(file);
  MarkerScanner scanner(std::size_t{4} << 20);
  const ScanReport report = scanner.ScanPath(file.string());
  EXPECT_EQ(report.markerOffset, MarkerOffset);
  EXPECT_EQ(report.size, MarkerOffset + 4096);
  EXPECT_EQ(FileState::ModifiedTime(file).tv_sec, modified.tv_sec);
  EXPECT_EQ(FileState::ModifiedTime(file).tv_nsec, modified.tv_nsec);
}

}  // namespace
