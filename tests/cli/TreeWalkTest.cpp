// Walking folder trees: a fixed order for any number of workers, links, special files,
// selection, and files that cannot be read.
#include <sys/stat.h>

#include <algorithm>

#include "VbascanFixture.h"

namespace {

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

}  // namespace
