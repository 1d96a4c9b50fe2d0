// Walking folder trees: a fixed order for any number of workers, links, special files,
// selection, and files that cannot be read.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <thread>

#include "VbascanFixture.h"

namespace {

namespace fs = std::filesystem;

// Makes the file `name` with these bytes in the folder open as `folder`.
void WriteAt(int folder, const std::string& name, const std::string& bytes) {
  const int file = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(file, 0) << name;
  ASSERT_EQ(::write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(file);
}

// Removes the entry `name` of the folder open as `folder`, however deep the tree below it, which
// removal by path cannot do once paths pass the system's limit.
void RemoveTreeAt(int folder, const char* name) {
  const int inner = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (inner >= 0) {
    DIR* listing = ::fdopendir(inner);
    std::vector<std::string> names;
    while (const dirent* record = ::readdir(listing)) {
      if (std::string_view{record->d_name} != "." && std::string_view{record->d_name} != "..") {
        names.emplace_back(record->d_name);
      }
    }
    for (const std::string& child : names) {
      RemoveTreeAt(::dirfd(listing), child.c_str());
    }
    ::closedir(listing);
  }
  ::unlinkat(folder, name, inner >= 0 ? AT_REMOVEDIR : 0);
}

// Whether some process has `folder` open: a walk keeps a folder open while jobs of its files
// wait for a worker.
bool SomeProcessHoldsOpen(const fs::path& folder) {
  std::error_code ignored;
  for (fs::directory_iterator process("/proc", ignored), end; process != end;
       process.increment(ignored)) {
    const std::string pid = process->path().filename();
    if (!std::all_of(pid.begin(), pid.end(), [](char c) { return std::isdigit(c) != 0; })) {
      continue;
    }
    for (fs::directory_iterator descriptor(process->path() / "fd", ignored); descriptor != end;
         descriptor.increment(ignored)) {
      if (fs::read_symlink(descriptor->path(), ignored) == folder) {
        return true;
      }
    }
  }
  return false;
}

class TreeWalkTest : public VbascanTest {
 protected:
  // The order a reader expects: inside each folder, entries sorted by their bytes.
  void CollectInNameOrder(const std::filesystem::path& folder, const std::string& shown,
                          std::vector<std::string>& into) const {
    std::vector<std::filesystem::directory_entry> entries{
        std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()};
    std::sort(entries.begin(), entries.end(), [](const auto& left, const auto& right) {
      return left.path().filename().string() < right.path().filename().string();
    });
    for (const auto& entry : entries) {
      const std::string path = shown + "/" + entry.path().filename().string();
      if (entry.is_directory()) {
        CollectInNameOrder(entry.path(), path, into);
      } else {
        into.push_back(path);
      }
    }
  }
};

TEST_F(TreeWalkTest, OrderIsByNameAndTheSameForAnyNumberOfJobs) {
  // Large files early in the order finish late on their worker; later small ones must wait.
  Write("tree/A/big-1.dwg", CleanBytes(6 << 20));
  Write("tree/A/big-2.dwg", BytesWithMarker(5 << 20, 1000));
  for (int index = 0; index < 300; ++index) {
    const std::string folder = "tree/" + std::string(1, static_cast<char>('a' + index % 5)) +
                               (index % 3 == 0 ? "/deeper" : "");
    const std::string name = folder + "/f" + std::to_string(index * 7919 % 1000) + ".dwg";
    Write(name, index % 17 == 0 ? BytesWithMarker(index, 50) : CleanBytes(100 + index));
  }
  Write("tree/.hidden.dwg", BytesWithMarker(5, 5));  // hidden files are scanned
  Write("tree/B.dwg", CleanBytes(1));
  Write("tree/a-b.dwg", CleanBytes(2));
  Write("tree/a.dwg", CleanBytes(3));
  std::vector<std::string> expected;
  CollectInNameOrder(Folder() / "tree", "tree", expected);

  const ProcessResult single = Run({"-j", "1", "--files-with-macros", "tree"});
  const ProcessResult all = Run({"-j", "1", "--no-summary", "tree"});
  ASSERT_EQ(all.exitStatus, 1) << all.Describe();
  std::vector<std::string> printed;
  for (const std::string& line : Pieces(all.output)) {
    printed.push_back(line.substr(0, line.rfind(": ")));
  }
  EXPECT_EQ(printed, expected) << all.Describe();

  for (int repeat = 0; repeat < 3; ++repeat) {
    const ProcessResult parallel = Run({"-j", "8", "--no-summary", "tree"});
    EXPECT_EQ(parallel.output, all.output) << parallel.Describe();
    const ProcessResult parallelList = Run({"-j", "8", "--files-with-macros", "tree"});
    EXPECT_EQ(parallelList.output, single.output) << parallelList.Describe();
  }
}

TEST_F(TreeWalkTest, LinksInsideFoldersAreFollowedOnlyWithFollowAndLoopsEnd) {
  Write("tree/real.dwg", BytesWithMarker(10, 10));
  MakeLink("real.dwg", "tree/link.dwg");
  MakeLink("..", "tree/sub/up");        // back to tree: a loop
  MakeLink("gone.dwg", "tree/zz.dwg");  // dangling

  const ProcessResult plain = Run({"--no-summary", "tree"});
  EXPECT_EQ(plain.exitStatus, 3) << plain.Describe();
  EXPECT_EQ(plain.output, "tree/real.dwg: macros\n") << plain.Describe();
  EXPECT_EQ(plain.errors,
            "vbascan: tree/link.dwg: skipped (symbolic link, not followed without -L)\n"
            "vbascan: tree/sub/up: skipped (symbolic link, not followed without -L)\n"
            "vbascan: tree/zz.dwg: skipped (symbolic link, not followed without -L)\n")
      << plain.Describe();

  ProcessRequest bounded;
  bounded.timeout = std::chrono::seconds(20);
  const ProcessResult followed = Run({"--no-summary", "-L", "tree"}, bounded);
  ASSERT_FALSE(followed.timedOut) << followed.Describe();
  EXPECT_EQ(followed.exitStatus, 3) << followed.Describe();
  EXPECT_EQ(followed.output, "tree/link.dwg: macros\ntree/real.dwg: macros\n")
      << followed.Describe();
  EXPECT_EQ(followed.errors,
            "vbascan: tree/sub/up: skipped (symbolic link loop)\n"
            "vbascan: tree/zz.dwg: File not found.\n")
      << followed.Describe();

  // A link named on the command line is followed, to a file or to a folder.
  MakeLink("tree", "tree-link");
  const ProcessResult named = Run({"--no-summary", "tree/link.dwg", "tree-link"});
  EXPECT_EQ(named.output, "tree/link.dwg: macros\ntree-link/real.dwg: macros\n")
      << named.Describe();
}

TEST_F(TreeWalkTest, SpecialFilesAreSkippedWithTheirReasonAndNeverOpened) {
  MakeFifo("tree/pipe");  // opening it for reading would wait for a writer
  Write("tree/plain.dwg", CleanBytes(10));
  ProcessRequest bounded;
  bounded.timeout = std::chrono::seconds(20);
  const ProcessResult run = Run({"--no-summary", "tree"}, bounded);
  ASSERT_FALSE(run.timedOut) << run.Describe();
  EXPECT_EQ(run.exitStatus, 2) << run.Describe();
  EXPECT_EQ(run.output, "tree/plain.dwg: clean\n") << run.Describe();
  EXPECT_EQ(run.errors, "vbascan: tree/pipe: skipped (named pipe)\n") << run.Describe();
}

TEST_F(TreeWalkTest, ExtensionsAndGlobsChooseAmongFilesInFolders) {
  for (const char* name : {"tree/a.dwg", "tree/b.DWG", "tree/c.dwt", "tree/d.txt", "tree/e",
                           "tree/old/f.dwg", "tree/sub/g.dws"}) {
    Write(name, CleanBytes(10));
  }
  struct SelectionCase {
    std::vector<std::string> arguments;
    std::string expected;
  };
  const std::vector<SelectionCase> cases{
      {{"--ext", "dwg", "tree"}, "tree/a.dwg\ntree/b.DWG\ntree/old/f.dwg\n"},
      {{"--ext", "DWT,.dws", "tree"}, "tree/c.dwt\ntree/sub/g.dws\n"},
      {{"-g", "*.dw?", "tree"}, "tree/a.dwg\ntree/c.dwt\ntree/old/f.dwg\ntree/sub/g.dws\n"},
      {{"-g", "*.txt", "-g", "e", "tree"}, "tree/d.txt\ntree/e\n"},
      {{"--ext", "dwg,dws", "-g", "!old", "tree"}, "tree/a.dwg\ntree/b.DWG\ntree/sub/g.dws\n"},
      {{"-g", "sub/*", "tree"}, "tree/sub/g.dws\n"},
      // A file named on the command line is scanned whatever the selection.
      {{"--ext", "dwg", "tree/d.txt"}, "tree/d.txt\n"},
  };
  for (const SelectionCase& selection : cases) {
    std::vector<std::string> arguments = selection.arguments;
    arguments.insert(arguments.begin(), {"--files-without-macros", "--no-summary"});
    const ProcessResult run = Run(arguments);
    EXPECT_EQ(run.exitStatus, 0) << run.Describe();
    EXPECT_EQ(run.output, selection.expected) << run.Describe();
  }
}

TEST_F(TreeWalkTest, UnreadableEntriesAreReportedAndTheWalkGoesOn) {
  Write("tree/a.dwg", CleanBytes(10));
  Write("tree/locked.dwg", BytesWithMarker(1, 1));
  Write("tree/closed/inside.dwg", BytesWithMarker(1, 1));
  Write("tree/z.dwg", BytesWithMarker(1, 1));
  ::chmod((Folder() / "tree/locked.dwg").c_str(), 0);
  ::chmod((Folder() / "tree/closed").c_str(), 0);
  ProcessRequest unprivileged;
  unprivileged.asUnprivilegedUser = true;  // root would read them all
  const ProcessResult run = Run({"--no-summary", "-j", "4", "tree"}, unprivileged);
  ::chmod((Folder() / "tree/closed").c_str(), 0755);  // so that the folder can be removed
  EXPECT_EQ(run.exitStatus, 3) << run.Describe();
  EXPECT_EQ(run.output, "tree/a.dwg: clean\ntree/z.dwg: macros\n") << run.Describe();
  EXPECT_EQ(run.errors,
            "vbascan: tree/closed: File access denied.\n"
            "vbascan: tree/locked.dwg: File access denied.\n")
      << run.Describe();
}

TEST_F(TreeWalkTest, AnEntrySwappedForALinkAfterTheListingIsNotFollowed) {
  // The only worker reads standard input, a pipe held open by the test, while the walk lists
  // "tree" and queues its files behind it; the files are swapped for links then, after the listing
  // and before any open, and the pipe closed. The swap cannot come too early: a link already in
  // the listing is skipped alike.
  Write("outside/secret.dwg", BytesWithMarker(10, 10));
  const fs::path fifo = Folder() / "input";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct SwapCase {
    std::vector<std::string> options;
    std::string expectedOutput;
    std::string expectedErrors;
  };
  const std::vector<SwapCase> cases{
      {{},
       "-: clean\n",
       "vbascan: tree/a.dwg: skipped (symbolic link, not followed without -L)\n"
       "vbascan: tree/b.dwg: skipped (symbolic link, not followed without -L)\n"},
      {{"-L"},
       "-: clean\ntree/a.dwg: macros\n",
       "vbascan: tree/b.dwg: skipped (character device)\n"},
  };
  for (const SwapCase& swap : cases) {
    SCOPED_TRACE(swap.options.empty() ? "without -L" : "with -L");
    Write("tree/a.dwg", CleanBytes(10));
    Write("tree/b.dwg", CleanBytes(10));
    ProcessRequest request;
    // The shell gives the pipe as standard input, then becomes vbascan.
    request.arguments = {"/bin/sh", "-c",          R"(exec "$0" "$@" < input)", VBASCAN_PATH, "-j",
                         "1",       "--no-summary"};
    request.arguments.insert(request.arguments.end(), swap.options.begin(), swap.options.end());
    request.arguments.insert(request.arguments.end(), {"-", "tree"});
    request.workingFolder = Folder();
    request.timeout = std::chrono::seconds(30);
    ProcessResult run;
    std::thread runner([&] { run = RunProcess(request); });
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);  // once the shell opens it
    bool listed = false;
    for (int attempt = 0; attempt < 2000 && !listed; ++attempt) {
      listed = SomeProcessHoldsOpen(fs::canonical(Folder() / "tree"));
      if (!listed) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    fs::remove(Folder() / "tree/a.dwg");
    fs::create_symlink(Folder() / "outside/secret.dwg", Folder() / "tree/a.dwg");
    fs::remove(Folder() / "tree/b.dwg");
    fs::create_symlink("/dev/zero", Folder() / "tree/b.dwg");
    ::close(writer);
    runner.join();
    EXPECT_TRUE(listed) << "the walk never held tree open";
    ASSERT_FALSE(run.timedOut) << run.Describe();
    EXPECT_EQ(run.output, swap.expectedOutput) << run.Describe();
    EXPECT_EQ(run.errors, swap.expectedErrors) << run.Describe();
    fs::remove_all(Folder() / "tree");
  }
}

TEST_F(TreeWalkTest, TreesDeeperThanThePathLimitAreWalkedWithWholePaths) {
  // 24 levels of 200-byte names: the deepest paths pass 4,800 bytes, beyond the 4,096 that the
  // system takes in a path. Made, and removed, relative to each level's descriptor.
  constexpr int Levels = 24;
  const std::string level(200, 'd');
  std::string shown = "deep";
  std::vector<std::string> expectedMacros;
  std::vector<int> folders{::open(Folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  ASSERT_EQ(::mkdirat(folders.back(), "deep", 0755), 0);
  folders.push_back(::openat(folders.back(), "deep", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  for (int depth = 1; depth <= Levels; ++depth) {
    ASSERT_EQ(::mkdirat(folders.back(), level.c_str(), 0755), 0) << depth;
    // Files on both sides of the folder in name order, so that each level stays open below.
    WriteAt(folders.back(), "a" + std::to_string(depth) + ".dwg", BytesWithMarker(depth, 3));
    WriteAt(folders.back(), "z" + std::to_string(depth) + ".dwg", CleanBytes(depth));
    expectedMacros.push_back(shown + "/a" + std::to_string(depth) + ".dwg");
    folders.push_back(::openat(folders.back(), level.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_GE(folders.back(), 0) << depth;
    shown += "/" + level;
  }
  WriteAt(folders.back(), "bottom.dwg", BytesWithMarker(100, 100));
  expectedMacros.push_back(shown + "/bottom.dwg");
  ASSERT_GT(expectedMacros.back().size() + Folder().string().size(), 4800U);
  for (const int folder : folders) {
    ::close(folder);
  }

  const ProcessResult single = Run({"-j", "1", "-l", "--no-summary", "deep"});
  const ProcessResult parallel = Run({"-j", "8", "-l", "--no-summary", "deep"});
  const ProcessResult every = Run({"--no-summary", "deep"});
  const ProcessResult named = Run({"--no-summary", expectedMacros.back()});

  const int top = ::open(Folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  RemoveTreeAt(top, "deep");
  ::close(top);

  EXPECT_EQ(single.exitStatus, 1) << single.Describe();
  EXPECT_EQ(single.errors, "") << single.Describe();
  EXPECT_EQ(Pieces(single.output), expectedMacros) << single.Describe();
  EXPECT_EQ(parallel.output, single.output) << parallel.Describe();
  EXPECT_EQ(Pieces(every.output).size(), 2U * Levels + 1) << every.Describe();
  EXPECT_EQ(every.errors, "") << every.Describe();
  // Named directly, such a path is too long for the system, and the message says so.
  EXPECT_EQ(named.exitStatus, 2) << named.Describe();
  EXPECT_EQ(named.errors, "vbascan: " + expectedMacros.back() + ": I/O error 206.\n")
      << named.Describe();
}

}  // namespace
