// The folder layer on Win32: what a listing says (hidden, Czech and linked entries included), what
// an open finds, and the identities by which a walk finds a loop.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "MarkerFixtures.h"
#include "scan/ScanDrawing.h"
#include "scan/os/Folder.h"
#include "tests/support/InOutErrorAssertions.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Utf8Path.h"
#include "tests/support/Win32Links.h"

namespace {

namespace fs = std::filesystem;

TEST(Win32Folder, ListsEveryEntryWithItsKindHiddenAndCzechOnesIncluded) {
  const TempFolder temp;
  temp.Write("file.dwg", MarkerBytes());
  const fs::path hidden = temp.Write("hidden.dwg", MarkerBytes());
  ::SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  fs::create_directory(temp.Path() / "sub");
  fs::create_directory(temp.Path() / Utf8Path("výkresy"));
  MakeFolderLink(temp.Path() / "link", temp.Path() / "sub");
  const auto folder = os::OpenFolder(Utf8String(temp.Path()));
  std::vector<os::FolderEntry> entries = folder->List();
  std::sort(entries.begin(), entries.end(),
            [](const auto& left, const auto& right) { return left.name < right.name; });
  const struct {
    const char* name;
    os::EntryKind kind;
  } expected[] = {{"file.dwg", os::EntryKind::File},
                  {"hidden.dwg", os::EntryKind::File},
                  {"link", os::EntryKind::Link},
                  {"sub", os::EntryKind::Folder},
                  {"výkresy", os::EntryKind::Folder}};
  ASSERT_EQ(entries.size(), std::size(expected));
  for (std::size_t index = 0; index < entries.size(); ++index) {
    EXPECT_EQ(entries[index].name, expected[index].name);
    EXPECT_EQ(entries[index].kind, expected[index].kind) << entries[index].name;
  }
  EXPECT_EQ(folder->Look("link", os::Links::Followed), os::EntryKind::Folder);
  EXPECT_EQ(folder->Look("výkresy", os::Links::NotFollowed), os::EntryKind::Folder);
  EXPECT_IN_OUT_ERROR((void)folder->Look("gone", os::Links::NotFollowed), FileNotFound,
                      "File not found");
}

TEST(Win32Folder, OpensEachEntryAsWhatItIsAndNeverALinkUnlessFollowed) {
  const TempFolder temp;
  temp.Write("file.dwg", Concat({Ascii("AC1032"), MarkerBytes()}));
  fs::create_directory(temp.Path() / "sub");
  MakeFolderLink(temp.Path() / "link", temp.Path() / "sub");
  const auto folder = os::OpenFolder(Utf8String(temp.Path()));

  os::Opened<os::ByteSource> file = folder->OpenFile("file.dwg", os::Links::NotFollowed);
  ASSERT_TRUE(file.handle);
  MarkerScanner scanner;
  EXPECT_EQ(scanner.ScanSource(*file.handle).markerOffset, 6U);
  EXPECT_EQ(folder->OpenFile("sub", os::Links::NotFollowed).found, os::EntryKind::Folder);
  EXPECT_FALSE(folder->OpenFile("sub", os::Links::NotFollowed).handle);
  EXPECT_EQ(folder->OpenFolder("file.dwg", os::Links::NotFollowed).found, os::EntryKind::File);
  EXPECT_EQ(folder->OpenFolder("link", os::Links::NotFollowed).found, os::EntryKind::Link);
  EXPECT_FALSE(folder->OpenFolder("link", os::Links::NotFollowed).handle);
  const os::Opened<os::Folder> followed = folder->OpenFolder("link", os::Links::Followed);
  ASSERT_TRUE(followed.handle);
  // Through the link, the same folder as "sub": this is how a walk with -L finds a loop.
  const os::Opened<os::Folder> sub = folder->OpenFolder("sub", os::Links::NotFollowed);
  ASSERT_TRUE(sub.handle);
  EXPECT_EQ(followed.handle->Identity(), sub.handle->Identity());
  EXPECT_FALSE(followed.handle->Identity() == folder->Identity());
  EXPECT_EQ(os::OpenFolder(Utf8String(temp.Path()) + "/")->Identity(), folder->Identity());
}

TEST(Win32Folder, OpeningAPathThatIsNoFolderSaysWhy) {
  const TempFolder temp;
  const fs::path file = temp.Write("file.dwg", MarkerBytes());
  EXPECT_IN_OUT_ERROR(os::OpenFolder(Utf8String(file)), InvalidFilename, "Invalid filename");
  EXPECT_IN_OUT_ERROR(os::OpenFolder(Utf8String(temp.Path() / "missing")), FileNotFound,
                      "File not found");
  EXPECT_IN_OUT_ERROR(os::OpenFolder(Utf8String(temp.Path() / "missing" / "deeper")),
                      InvalidFilename, "Invalid filename");
  EXPECT_TRUE(os::IsFolder(Utf8String(temp.Path())));
  EXPECT_FALSE(os::IsFolder(Utf8String(file)));
}

}  // namespace
