// Walking folder trees: a fixed order for any number of workers, hidden files, entries skipped,
// selection, and files that cannot be read.
#include <algorithm>

#include "VbascanFixture.h"
#include "tests/support/Utf8Path.h"

namespace {

class TreeWalkTest : public VbascanTest {
 protected:
  // The order a reader expects: inside each folder, entries sorted by their bytes.
  void CollectInNameOrder(const std::filesystem::path& folder, const std::string& shown,
                          std::vector<std::string>& into) const {
    std::vector<std::filesystem::directory_entry> entries{
        std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()};
    std::sort(entries.begin(), entries.end(), [](const auto& left, const auto& right) {
      return Utf8String(left.path().filename()) < Utf8String(right.path().filename());
    });
    for (const auto& entry : entries) {
      const std::string path = WalkJoined(shown + "/" + Utf8String(entry.path().filename()));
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
  MarkHidden("tree/.hidden.dwg");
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

TEST_F(TreeWalkTest, SkippedEntriesAreReportedWithTheirReasonAndNeverOpened) {
  // A named pipe, whose open for reading would wait for a writer; on Windows a link to a folder.
  MakeSkippedEntry("tree/entry");
  Write("tree/plain.dwg", CleanBytes(10));
  ProcessRequest bounded;
  bounded.timeout = std::chrono::seconds(20);
  const ProcessResult run = Run({"--no-summary", "tree"}, bounded);
  ASSERT_FALSE(run.timedOut) << run.Describe();
  EXPECT_EQ(run.exitStatus, 2) << run.Describe();
  EXPECT_EQ(run.output, WalkJoined("tree/plain.dwg: clean\n")) << run.Describe();
  EXPECT_EQ(run.errors, WalkJoined("vbascan: tree/entry: skipped (") + SkippedEntryReason + ")\n")
      << run.Describe();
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
      {{"--ext", "dwg", "tree"}, WalkJoined("tree/a.dwg\ntree/b.DWG\ntree/old/f.dwg\n")},
      {{"--ext", "DWT,.dws", "tree"}, WalkJoined("tree/c.dwt\ntree/sub/g.dws\n")},
      {{"-g", "*.dw?", "tree"},
       WalkJoined("tree/a.dwg\ntree/c.dwt\ntree/old/f.dwg\ntree/sub/g.dws\n")},
      {{"-g", "*.txt", "-g", "e", "tree"}, WalkJoined("tree/d.txt\ntree/e\n")},
      {{"--ext", "dwg,dws", "-g", "!old", "tree"},
       WalkJoined("tree/a.dwg\ntree/b.DWG\ntree/sub/g.dws\n")},
      {{"-g", "sub/*", "tree"}, WalkJoined("tree/sub/g.dws\n")},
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

TEST_F(TreeWalkTest, ASelectionThatTakesNoFileOfTheWalksIsAFailure) {
  Write("tree/a.dwg", CleanBytes(10));
  Write("tree/sub/b.dwg", CleanBytes(10));
  Write("named.dwg", CleanBytes(10));
  const std::string none =
      "vbascan: no file was selected: --ext and --glob left out every file met in the folders "
      "walked";
  struct NoneCase {
    std::vector<std::string> arguments;
    std::string expectedOutput;
    std::string expectedErrors;
  };
  const std::vector<NoneCase> cases{
      {{"--ext", "dxf", "tree"}, "", none + "\n"},
      {{"--glob", "./a.dwg", "tree"}, "", none + "\n"},
      {{"-g", "!*", "tree"}, "", none + "\n"},
      // "-g=PATTERN" takes the "=" into the pattern, which the message points out.
      {{"-g=*.dwg", "tree"},
       "",
       none + " (the pattern \"=*.dwg\" starts with \"=\": -g=PATTERN takes the \"=\" into the "
              "pattern; write -g PATTERN or --glob=PATTERN)\n"},
      // The selection applies to walks only: a file named is scanned, and still no file of the
      // walk was taken.
      {{"--ext", "dxf", "named.dwg", "tree"}, "named.dwg: clean\n", none + "\n"},
  };
  for (const NoneCase& noneCase : cases) {
    std::vector<std::string> arguments = noneCase.arguments;
    arguments.insert(arguments.begin(), "--no-summary");
    const ProcessResult run = Run(arguments);
    EXPECT_EQ(run.exitStatus, 2) << run.Describe();
    EXPECT_EQ(run.output, noneCase.expectedOutput) << run.Describe();
    EXPECT_EQ(run.errors, noneCase.expectedErrors) << run.Describe();
  }

  // One file taken in any walk is enough, and a walk that meets nothing is no selection failure.
  MakeFolder("empty");
  const ProcessResult some = Run({"--no-summary", "--ext", "dwg", "empty", "tree"});
  EXPECT_EQ(some.exitStatus, 0) << some.Describe();
  EXPECT_EQ(some.errors, "") << some.Describe();
  const ProcessResult nothingMet = Run({"--no-summary", "--ext", "dwg", "empty"});
  EXPECT_EQ(nothingMet.exitStatus, 0) << nothingMet.Describe();
  EXPECT_EQ(nothingMet.errors, "") << nothingMet.Describe();
}

TEST_F(TreeWalkTest, UnreadableEntriesAreReportedAndTheWalkGoesOn) {
  Write("tree/a.dwg", CleanBytes(10));
  Write("tree/locked.dwg", BytesWithMarker(1, 1));
  Write("tree/closed/inside.dwg", BytesWithMarker(1, 1));
  Write("tree/z.dwg", BytesWithMarker(1, 1));
  ProcessResult run;
  {
    const UnreadableEntry locked(Folder() / "tree/locked.dwg");
    const UnreadableEntry closed(Folder() / "tree/closed");
    ProcessRequest unprivileged;
    unprivileged.asUnprivilegedUser = true;  // root would read them all
    run = Run({"--no-summary", "-j", "4", "tree"}, unprivileged);
  }
  EXPECT_EQ(run.exitStatus, 3) << run.Describe();
  EXPECT_EQ(run.output, WalkJoined("tree/a.dwg: clean\ntree/z.dwg: macros\n")) << run.Describe();
  EXPECT_EQ(run.errors, WalkJoined("vbascan: tree/closed: ") + UnreadableEntryMessage +
                            WalkJoined("\nvbascan: tree/locked.dwg: ") + UnreadableEntryMessage +
                            "\n")
      << run.Describe();
}

}  // namespace
