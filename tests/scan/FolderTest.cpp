// The folder layer on real folders: what a listing says, and what an open finds when the entry
// was replaced after the listing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

#include "MarkerFixtures.h"
#include "scan/ScanDrawing.h"
#include "scan/os/Folder.h"
#include "tests/support/InOutErrorAssertions.h"
#include "tests/support/PosixSocketFile.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

os::EntryKind ListedKind(os::Folder& folder, const std::string& name) {
  const std::vector<os::FolderEntry> entries = folder.List();
  const auto found = std::find_if(entries.begin(), entries.end(),
                                  [&](const os::FolderEntry& entry) { return entry.name == name; });
  return found == entries.end() ? os::EntryKind::Unknown : found->kind;
}

TEST(Folder, ListsEveryEntryWithItsKindAndNeverTheDots) {
  const TempFolder temp;
  temp.Write("file.dwg", MarkerBytes());
  fs::create_directory(temp.Path() / "sub");
  fs::create_symlink("file.dwg", temp.Path() / "link");
  ASSERT_EQ(::mkfifo((temp.Path() / "pipe").c_str(), 0600), 0);
  const auto folder = os::OpenFolder(temp.Path().string());
  std::vector<os::FolderEntry> entries = folder->List();
  std::sort(entries.begin(), entries.end(),
            [](const auto& left, const auto& right) { return left.name < right.name; });
  ASSERT_EQ(entries.size(), 4U);
  const struct {
    const char* name;
    os::EntryKind kind;
  } expected[] = {{"file.dwg", os::EntryKind::File},
                  {"link", os::EntryKind::Link},
                  {"pipe", os::EntryKind::Pipe},
                  {"sub", os::EntryKind::Folder}};
  for (std::size_t index = 0; index < entries.size(); ++index) {
    EXPECT_EQ(entries[index].name, expected[index].name);
    // A file system that does not tell the kind in its listing leaves it to Look().
    const os::EntryKind kind = entries[index].kind == os::EntryKind::Unknown
                                   ? folder->Look(entries[index].name, os::Links::NotFollowed)
                                   : entries[index].kind;
    EXPECT_EQ(kind, expected[index].kind) << entries[index].name;
  }
  EXPECT_EQ(folder->Look("link", os::Links::Followed), os::EntryKind::File);
  EXPECT_IN_OUT_ERROR((void)folder->Look("gone", os::Links::NotFollowed), FileNotFound,
                      "File not found");
}

// A walk lists a folder and opens its entries later: whatever was put in an entry's place in
// between is what the open must judge. Each row lists the folder, replaces the file "entry"
// (listed as a file), and opens it as the walk would.
TEST(Folder, AnEntryReplacedAfterTheListingIsJudgedByWhatTheOpenFinds) {
  const TempFolder outside;
  const fs::path secret = outside.Write("secret.dwg", MarkerBytes());
  const struct {
    const char* name;
    std::function<void(const fs::path&)> replace;
    os::Links links;
    os::EntryKind found;  // File: opened and read
  } rows[] = {
      {"a link to a file outside the tree",
       [&](const fs::path& at) { fs::create_symlink(secret, at); }, os::Links::NotFollowed,
       os::EntryKind::Link},
      {"a link to /dev/zero", [](const fs::path& at) { fs::create_symlink("/dev/zero", at); },
       os::Links::NotFollowed, os::EntryKind::Link},
      {"a link followed with -L", [&](const fs::path& at) { fs::create_symlink(secret, at); },
       os::Links::Followed, os::EntryKind::File},
      {"a link to /dev/zero followed with -L",
       [](const fs::path& at) { fs::create_symlink("/dev/zero", at); }, os::Links::Followed,
       os::EntryKind::CharacterDevice},
      {"a link to itself followed with -L",
       [](const fs::path& at) { fs::create_symlink(at.filename(), at); }, os::Links::Followed,
       os::EntryKind::Link},
      {"a named pipe (the open must not wait for a writer)",
       [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, os::Links::NotFollowed,
       os::EntryKind::Pipe},
      {"a folder", [](const fs::path& at) { fs::create_directory(at); }, os::Links::NotFollowed,
       os::EntryKind::Folder},
      // Linux opens no socket: the open fails, and what is there is told from its failure.
      {"a socket", [](const fs::path& at) { MakeSocketFile(at); }, os::Links::NotFollowed,
       os::EntryKind::Socket},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const TempFolder tree;
    tree.Write("entry", Bytes(100, 'a'));
    const auto folder = os::OpenFolder(tree.Path().string());
    ASSERT_EQ(ListedKind(*folder, "entry"), os::EntryKind::File);
    fs::remove(tree.Path() / "entry");
    row.replace(tree.Path() / "entry");

    const os::Opened<os::ByteSource> opened = folder->OpenFile("entry", row.links);
    EXPECT_EQ(opened.found, row.found);
    ASSERT_EQ(opened.handle != nullptr, row.found == os::EntryKind::File);
    if (opened.handle) {
      MarkerScanner scanner;
      EXPECT_EQ(scanner.ScanSource(*opened.handle).outcome, ScanOutcome::MarkerFound);
    }
  }
}

TEST(Folder, ADeviceNodeInTheTreeIsSeenAsOneAndNotRead) {
  const TempFolder tree;
  // The same device as /dev/zero, made inside the tree: only root may make one.
  if (::mknod((tree.Path() / "zero").c_str(), S_IFCHR | 0600, ::makedev(1, 5)) != 0) {
    GTEST_SKIP() << "making a device node needs root";
  }
  const auto folder = os::OpenFolder(tree.Path().string());
  const os::Opened<os::ByteSource> opened = folder->OpenFile("zero", os::Links::NotFollowed);
  EXPECT_EQ(opened.handle, nullptr);
  EXPECT_EQ(opened.found, os::EntryKind::CharacterDevice);
}

// The kernel makes up the files of /proc and /sys as they are read: a /proc file says it holds 0
// bytes, a sysfs attribute 4096 whatever it holds. Met in a folder, each is read to its end as a
// stream, as when it is named.
TEST(Folder, FilesThatTheKernelMakesUpAreReadAsStreamsWhateverSizeTheyGive) {
  const struct {
    const char* folder;
    const char* name;
  } rows[] = {{"/proc/self", "cmdline"}, {"/sys/class/net/lo", "address"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.folder) + "/" + row.name);
    std::ifstream file(std::string(row.folder) + "/" + row.name, std::ios::binary);
    const std::string content(std::istreambuf_iterator<char>(file), {});
    if (content.empty()) {
      GTEST_SKIP() << "not there on this system";  // a machine without sysfs; the last row
    }
    const auto folder = os::OpenFolder(row.folder);
    const os::Opened<os::ByteSource> opened = folder->OpenFile(row.name, os::Links::NotFollowed);
    ASSERT_NE(opened.handle, nullptr);
    EXPECT_EQ(opened.found, os::EntryKind::File);
    MarkerScanner scanner;
    const ScanReport report = scanner.ScanSource(*opened.handle);
    EXPECT_EQ(report.bytesRead, content.size());
    EXPECT_EQ(report.size, std::nullopt);
  }
}

// A folder listed as one and replaced by a link before the walk enters it is not entered.
TEST(Folder, AFolderReplacedByALinkIsNotEnteredWithoutFollowing) {
  const TempFolder outside;
  outside.Write("secret.dwg", MarkerBytes());
  const TempFolder tree;
  fs::create_directory(tree.Path() / "sub");
  const auto folder = os::OpenFolder(tree.Path().string());
  ASSERT_EQ(ListedKind(*folder, "sub"), os::EntryKind::Folder);
  fs::remove(tree.Path() / "sub");
  fs::create_symlink(outside.Path(), tree.Path() / "sub");

  const os::Opened<os::Folder> notFollowed = folder->OpenFolder("sub", os::Links::NotFollowed);
  EXPECT_EQ(notFollowed.handle, nullptr);
  EXPECT_EQ(notFollowed.found, os::EntryKind::Link);
  const os::Opened<os::Folder> followed = folder->OpenFolder("sub", os::Links::Followed);
  ASSERT_NE(followed.handle, nullptr);
  EXPECT_EQ(ListedKind(*followed.handle, "secret.dwg"), os::EntryKind::File);
  EXPECT_IN_OUT_ERROR((void)folder->OpenFolder("gone", os::Links::NotFollowed), FileNotFound,
                      "File not found");
}

TEST(Folder, IdentityTellsFoldersApartAndKnowsOneOpenedTwice) {
  const TempFolder tree;
  fs::create_directory(tree.Path() / "a");
  fs::create_directory(tree.Path() / "b");
  const auto root = os::OpenFolder(tree.Path().string());
  const auto a = root->OpenFolder("a", os::Links::NotFollowed);
  const auto b = root->OpenFolder("b", os::Links::NotFollowed);
  ASSERT_TRUE(a.handle && b.handle);
  EXPECT_NE(a.handle->Identity(), b.handle->Identity());
  EXPECT_EQ(a.handle->Identity(), os::OpenFolder((tree.Path() / "a").string())->Identity());
  EXPECT_EQ(root->Identity(), os::OpenFolder(tree.Path().string() + "/a/..")->Identity());
}

TEST(Folder, OpeningAPathThatIsNoFolderSaysWhy) {
  const TempFolder temp;
  const fs::path file = temp.Write("file.dwg", MarkerBytes());
  EXPECT_IN_OUT_ERROR(os::OpenFolder((temp.Path() / "missing").string()), FileNotFound,
                      "File not found");
  EXPECT_IN_OUT_ERROR(os::OpenFolder(file.string()), InvalidFilename, "Invalid filename");
  EXPECT_IN_OUT_ERROR(os::OpenFolder(std::string(5000, 'p')), 206, "I/O error 206");
  EXPECT_TRUE(os::IsFolder(temp.Path().string()));
  EXPECT_FALSE(os::IsFolder(file.string()));
  EXPECT_FALSE(os::IsFolder((temp.Path() / "missing").string()));
}

}  // namespace
