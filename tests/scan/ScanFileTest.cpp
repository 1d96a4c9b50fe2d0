// ScanDrawing on real files: verdicts, files left untouched, read-only and long-named files.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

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

}  // namespace
