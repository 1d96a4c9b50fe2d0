// Where the paths come from, in what only POSIX systems allow: a newline in a name, a shell's
// never-ending pipe, and the kernel's path limit.
#include "VbascanFixture.h"

namespace {

class PosixInputSourcesTest : public VbascanTest {
 protected:
  void SetUp() override {
    Write("clean.dwg", CleanBytes(100));
    Write("macros.dwg", BytesWithMarker(100, 100));
  }
};

TEST_F(PosixInputSourcesTest, FilesFromStandardInputWithNulSeparators) {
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

TEST_F(PosixInputSourcesTest, QuietStopsAScanStillRunningOnceMacrosAreFound) {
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

TEST_F(PosixInputSourcesTest, AListedPathTooLongForTheSystemIsAnErrorAndTheListGoesOn) {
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
