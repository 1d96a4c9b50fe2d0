// Walking folder trees in what only POSIX systems have: symbolic links to files and dangling
// ones, entries swapped for links during the walk, and trees deeper than the path limit.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <thread>
#include <utility>

#include "VbascanFixture.h"
#include "tests/support/PosixSocketFile.h"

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

using PosixTreeWalkTest = VbascanTest;

TEST_F(PosixTreeWalkTest, LinksInsideFoldersAreFollowedOnlyWithFollowAndLoopsEnd) {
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

TEST_F(PosixTreeWalkTest, AnEntrySwappedAfterTheListingIsTakenForWhatItIsNow) {
  // The only worker reads standard input, a pipe held open by the test, while the walk lists
  // "tree" and queues its files behind it; the files are swapped for links and a socket then,
  // after the listing and before any open, and the pipe closed. The swap cannot come too early:
  // a link or a socket already in the listing is skipped alike.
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
       "vbascan: tree/b.dwg: skipped (symbolic link, not followed without -L)\n"
       "vbascan: tree/c.dwg: skipped (socket)\n"},
      {{"-L"},
       "-: clean\ntree/a.dwg: macros\n",
       "vbascan: tree/b.dwg: skipped (character device)\n"
       "vbascan: tree/c.dwg: skipped (socket)\n"},
  };
  for (const SwapCase& swap : cases) {
    SCOPED_TRACE(swap.options.empty() ? "without -L" : "with -L");
    Write("tree/a.dwg", CleanBytes(10));
    Write("tree/b.dwg", CleanBytes(10));
    Write("tree/c.dwg", CleanBytes(10));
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
    fs::remove(Folder() / "tree/c.dwg");
    MakeSocketFile(Folder() / "tree/c.dwg");  // which no open can open
    ::close(writer);
    runner.join();
    EXPECT_TRUE(listed) << "the walk never held tree open";
    ASSERT_FALSE(run.timedOut) << run.Describe();
    EXPECT_EQ(run.output, swap.expectedOutput) << run.Describe();
    EXPECT_EQ(run.errors, swap.expectedErrors) << run.Describe();
    fs::remove_all(Folder() / "tree");
  }
}

TEST_F(PosixTreeWalkTest, AFolderClosedForTheOpenFileLimitIsOpenedAgainOnlyIfItIsTheSame) {
  // Under a limit of 20 open files the walk cannot hold 30 levels of a branch, and closes the
  // upper ones on its way down. The only worker reads standard input, a pipe held by the test,
  // so that the walk stops at the bottom once the window is full; then tree/m, already closed,
  // is swapped, and the pipe closed. Coming back up, the walk must not go into what is there now.
  Write("outside/m/secret.dwg", BytesWithMarker(10, 10));
  const fs::path fifo = Folder() / "input";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::vector<std::pair<const char*, std::function<void()>>> swaps{
      {"a link to another folder",
       [&] {
         fs::rename(Folder() / "tree/m", Folder() / "away");
         fs::create_symlink(Folder() / "outside", Folder() / "tree/m");
       }},
      {"another folder renamed into its place",
       [&] {
         fs::rename(Folder() / "tree/m", Folder() / "away");
         fs::rename(Folder() / "outside", Folder() / "tree/m");
       }},
  };
  for (const auto& [name, swap] : swaps) {
    SCOPED_TRACE(name);
    std::string level = "tree";
    for (int depth = 0; depth < 30; ++depth) {
      level += "/m";
      Write(level + "/z.dwg", CleanBytes(10));  // after the folder below, in name order
    }
    std::vector<std::string> bottom;
    for (int index = 0; index < 400; ++index) {
      bottom.push_back(level + "/" + std::to_string(1000 + index) + ".dwg");
      Write(bottom.back(), CleanBytes(10));
    }
    Write("tree/z.dwg", CleanBytes(10));

    ProcessRequest request;
    // prlimit sets the limit, the shell gives the pipe as standard input, then becomes vbascan.
    request.arguments = {"/usr/bin/prlimit",
                         "--nofile=20:20",
                         "/bin/sh",
                         "-c",
                         R"(exec "$0" "$@" < input)",
                         VBASCAN_PATH,
                         "-j",
                         "1",
                         "--no-summary",
                         "-",
                         "tree"};
    request.workingFolder = Folder();
    request.timeout = std::chrono::seconds(30);
    ProcessResult run;
    std::thread runner([&] { run = RunProcess(request); });
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);  // once the shell opens it
    bool stopped = false;
    for (int attempt = 0; attempt < 2000 && !stopped; ++attempt) {
      stopped = SomeProcessHoldsOpen(fs::canonical(Folder() / level)) &&
                !SomeProcessHoldsOpen(fs::canonical(Folder() / "tree/m"));
      if (!stopped) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    swap();
    ::close(writer);
    runner.join();
    EXPECT_TRUE(stopped) << "the walk never held the bottom open without tree/m";
    ASSERT_FALSE(run.timedOut) << run.Describe();
    EXPECT_EQ(run.exitStatus, 2) << run.Describe();
    EXPECT_EQ(run.errors, "vbascan: tree/m: File not found.\n") << run.Describe();
    EXPECT_EQ(run.output.find("secret"), std::string::npos) << run.Describe();
    const std::vector<std::string> lines = Pieces(run.output);
    ASSERT_GT(lines.size(), bottom.size() + 1) << run.Describe();
    EXPECT_EQ(lines.front(), "-: clean") << run.Describe();
    EXPECT_EQ(lines[1], bottom.front() + ": clean") << run.Describe();
    EXPECT_EQ(lines[bottom.size()], bottom.back() + ": clean") << run.Describe();
    EXPECT_EQ(lines.back(), "tree/z.dwg: clean") << run.Describe();
    fs::remove_all(Folder() / "tree");
    fs::remove_all(Folder() / "away");
    fs::remove_all(Folder() / "outside");
    Write("outside/m/secret.dwg", BytesWithMarker(10, 10));
  }
}

TEST_F(PosixTreeWalkTest, TreesDeeperThanThePathLimitAreWalkedWithWholePaths) {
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
    const std::string number = std::to_string(depth);
    WriteAt(folders.back(), "a" + number + ".dwg", BytesWithMarker(depth, 3));
    WriteAt(folders.back(), "z" + number + ".dwg", CleanBytes(depth));
    expectedMacros.push_back(shown + "/a" + number + ".dwg");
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
