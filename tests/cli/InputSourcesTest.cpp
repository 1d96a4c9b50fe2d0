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
            "clean.dwg: clean\nmacros.dwg: macros\ntree/inner.dwg: macros\nclean.dwg: clean\n")
      << run.Describe();
  EXPECT_EQ(run.errors, "vbascan: missing.dwg: File not found.\n") << run.Describe();

  const ProcessResult missingList = Run({"--no-summary", "--files-from", "nolist.txt"});
  EXPECT_EQ(missingList.exitStatus, 2) << missingList.Describe();
  EXPECT_EQ(missingList.errors, "vbascan: nolist.txt: File not found.\n") << missingList.Describe();
}

TEST_F(InputSourcesTest, FilesFromStandardInputWithNulSeparators) {
  const std::string awkward = "line\nbreak.dwg";  // a name only a NUL-separated list can carry
  Write(awkward, BytesWithMarker(3, 3));
  ProcessRequest request;
  request.standardInput = std::string{"clean.dwg\0", 10} + awkward + '\0';
  const ProcessResult run =
      Run({"--no-summary", "--files-from", "-", "--null-data", "-l", "-0"}, request);
  EXPECT_EQ(run.exitStatus, 1) << run.Describe();
  EXPECT_EQ(run.output, awkward + '\0') << run.Describe();

  ProcessRequest lines;
  lines.standardInput = "macros.dwg\nclean.dwg\n";
  const ProcessResult byLines = Run({"--no-summary", "--files-from", "-"}, lines);
  EXPECT_EQ(byLines.output, "macros.dwg: macros\nclean.dwg: clean\n") << byLines.Describe();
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

TEST_F(InputSourcesTest, QuietStopsAScanStillRunningOnceMacrosAreFound) {
  // "-" is taken by one worker and never ends; macros.dwg, on the other, must stop it.
  ProcessRequest request;
  // vbascan replaces the shell, so that a timeout ends it and, through the pipe, yes(1) too.
  request.arguments = {"/bin/bash", "-c", "exec \"$0\" -q -j 2 - macros.dwg < <(yes)",
                       VBASCAN_PATH};
  request.workingFolder = Folder();
  request.timeout = std::chrono::seconds(20);
  const ProcessResult run = RunProcess(request);
  ASSERT_FALSE(run.timedOut) << run.Describe();
  EXPECT_EQ(run.exitStatus, 1) << run.Describe();
  EXPECT_EQ(run.output + run.errors, "") << run.Describe();
}

TEST_F(InputSourcesTest, AListedPathTooLongForTheSystemIsAnErrorAndTheListGoesOn) {
  const std::string longest(4095, 'x');  // the longest path the system may take
  const std::string tooLong(5000, 'y');
  const std::string nulInLine{"clean\0.dwg", 10};
  Write("list.txt", longest + "\n" + tooLong + "\nmacros.dwg\n" + nulInLine + "\nclean.dwg\n");
  const ProcessResult run = Run({"--no-summary", "--json", "--files-from", "list.txt"});
  EXPECT_EQ(run.exitStatus, 3) << run.Describe();
  const std::vector<std::string> records = Pieces(run.output);
  ASSERT_EQ(records.size(), 6U) << run.Describe();
  // The longest passes to the system, which finds no such file.
  EXPECT_NE(records[0].find(R"("verdict":"error")"), std::string::npos) << records[0];
  EXPECT_NE(records[0].find(longest), std::string::npos) << records[0];
  // The one too long is refused with its start, up to the system's limit.
  EXPECT_NE(records[1].find(R"("path":")" + std::string(4096, 'y') + R"(","verdict":"error")"),
            std::string::npos)
      << records[1];
  EXPECT_NE(records[2].find(R"("path":"macros.dwg","verdict":"macros")"), std::string::npos)
      << records[2];
  // A NUL byte in a line would open "clean" instead of the path listed.
  EXPECT_NE(records[3].find(R"("verdict":"error","size":null,"bytes_read":0)"), std::string::npos)
      << records[3];
  EXPECT_NE(records[4].find(R"("path":"clean.dwg","verdict":"clean")"), std::string::npos)
      << records[4];
}

}  // namespace
