// Where the paths and bytes come from: standard input, --files-from lists, and -q ending early.
#include "VbascanFixture.h"

namespace {

class InputSourcesTest : public VbascanTest {
 protected:
  void SetUp() override {
    Write("clean.dwg", CleanBytes(100));
    Write("macros.dwg", BytesWithMarker(100, 100));
    Write("tree/inner.dwg", BytesWithMarker(0, 5));
  }
};

TEST_F(InputSourcesTest, DashScansTheBytesOfStandardInput) {
  struct StreamCase {
    std::string bytes;
    std::string expected;
    int status;
  };
  const std::vector<StreamCase> cases{
      {BytesWithMarker(300000, 10), "-: macros\n", 1},  // the marker well past the first block
      {CleanBytes(300000), "-: clean\n", 0},
      {"", "-: clean\n", 0},
  };
  for (const StreamCase& stream : cases) {
    ProcessRequest request;
    request.standardInput = stream.bytes;
    const ProcessResult run = Run({"-"}, request);
    EXPECT_EQ(run.exitStatus, stream.status) << run.Describe();
    EXPECT_EQ(run.output, stream.expected) << run.Describe();
  }
}

TEST_F(InputSourcesTest, FilesFromListsPathsInTheirOrderAfterTheNamedOnes) {
  Write("list.txt", "macros.dwg\n\ntree\nmissing.dwg\nclean.dwg\n");
  const ProcessResult run = Run({"--no-summary", "clean.dwg", "--files-from", "list.txt"});
  EXPECT_EQ(run.exitStatus, 3) << run.Describe();
  EXPECT_EQ(run.output,
            WalkJoined(
                "clean.dwg: clean\nmacros.dwg: macros\ntree/inner.dwg: macros\nclean.dwg: clean\n"))
      << run.Describe();
  EXPECT_EQ(run.errors, "vbascan: missing.dwg: File not found.\n") << run.Describe();

  const ProcessResult missingList = Run({"--no-summary", "--files-from", "nolist.txt"});
  EXPECT_EQ(missingList.exitStatus, 2) << missingList.Describe();
  EXPECT_EQ(missingList.errors, "vbascan: nolist.txt: File not found.\n") << missingList.Describe();
}

// A list with CR LF line ends, as Notepad and cmd write one. On Windows the CR ends the line, as
// no Windows name holds one. A POSIX name may end in CR: the file opened is the one listed, here
// one with macros beside the clean file without the CR, never that one.
TEST_F(InputSourcesTest, ACarriageReturnBeforeALineEndEndsTheLineOnlyOnWindows) {
  Write("list.txt", "macros.dwg\r\n\r\nclean.dwg\r\n");
  if (!OnWindows) {
    Write("clean.dwg\r", BytesWithMarker(1, 1));
  }
  const ProcessResult run = Run({"--no-summary", "--files-from", "list.txt"});
  if (OnWindows) {
    EXPECT_EQ(run.output, "macros.dwg: macros\nclean.dwg: clean\n") << run.Describe();
    EXPECT_EQ(run.errors, "") << run.Describe();
    EXPECT_EQ(run.exitStatus, 1) << run.Describe();
  } else {
    EXPECT_EQ(run.output, "clean.dwg\\r: macros\n") << run.Describe();
    EXPECT_EQ(run.errors,
              "vbascan: macros.dwg\\r: File not found.\nvbascan: \\r: File not found.\n")
        << run.Describe();
    EXPECT_EQ(run.exitStatus, 3) << run.Describe();
  }
}

TEST_F(InputSourcesTest, StandardInputIsReadOnceWhereverADashComesFrom) {
  // Each "-" after the first, or any "-" when the list itself is standard input, is refused
  // with its reason; it never reads as a clean file of no bytes.
  Write("dashes.txt", "-\nclean.dwg\n-\n");
  const std::string refused = "vbascan: -: skipped (standard input (\"-\") is read only once)\n";
  struct DashCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string input;
    std::string expectedOutput;
    std::string expectedErrors;
    int status;
  };
  const std::vector<DashCase> cases{
      {"listed twice",
       {"--files-from", "dashes.txt"},
       BytesWithMarker(5, 5),
       "-: macros\nclean.dwg: clean\n",
       refused,
       3},
      {"named, then listed",
       {"-", "--files-from", "dashes.txt"},
       BytesWithMarker(5, 5),
       "-: macros\nclean.dwg: clean\n",
       refused + refused,
       3},
      {"in a list read from standard input",
       {"--files-from", "-"},
       "-\nclean.dwg\n-\n",
       "clean.dwg: clean\n",
       refused + refused,
       2},
  };
  for (const DashCase& dashCase : cases) {
    ProcessRequest request;
    request.standardInput = dashCase.input;
    std::vector<std::string> arguments{"--no-summary"};
    arguments.insert(arguments.end(), dashCase.arguments.begin(), dashCase.arguments.end());
    const ProcessResult run = Run(arguments, request);
    EXPECT_EQ(run.output, dashCase.expectedOutput) << dashCase.name << "\n" << run.Describe();
    EXPECT_EQ(run.errors, dashCase.expectedErrors) << dashCase.name << "\n" << run.Describe();
    EXPECT_EQ(run.exitStatus, dashCase.status) << dashCase.name << "\n" << run.Describe();
  }
}

TEST_F(InputSourcesTest, QuietStartsNoFileAfterTheFirstWithMacros) {
  // Standard input stays open: were it scanned after macros.dwg, the run would never end.
  ProcessRequest openInput;
  openInput.holdStandardInputOpen = true;
  openInput.timeout = std::chrono::seconds(20);
  const ProcessResult run = Run({"-q", "-j", "1", "macros.dwg", "-"}, openInput);
  ASSERT_FALSE(run.timedOut) << run.Describe();
  EXPECT_EQ(run.exitStatus, 1) << run.Describe();
  EXPECT_EQ(run.output + run.errors, "") << run.Describe();

  // Without macros first, the same command line does go on to read standard input.
  ProcessRequest input;
  input.standardInput = BytesWithMarker(1, 1);
  const ProcessResult later = Run({"-q", "-j", "1", "clean.dwg", "-"}, input);
  EXPECT_EQ(later.exitStatus, 1) << later.Describe();
}

}  // namespace
