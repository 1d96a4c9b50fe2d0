// What vbascan prints in its line modes: result lines, error lines, the path lists and the
// summary.
#include <regex>

#include "VbascanFixture.h"

namespace {

class OutputModesTest : public VbascanTest {
 protected:
  void SetUp() override {
    Write("a.dwg", CleanBytes(3000));
    Write("b.dwg", BytesWithMarker(2000, 0));     // the marker ends the file
    Write("c.dwg", MarkerBytes());                // the file is the marker alone
    Write("d.dwg", MarkerBytes().substr(0, 20));  // the marker less its last byte
  }
};

TEST_F(OutputModesTest, LinesGoToOutputAndFailuresToErrorsWithAFullStop) {
  const ProcessResult run =
      Run({"--no-summary", "a.dwg", "missing.dwg", "b.dwg", "nofolder/x.dwg", "c.dwg", "d.dwg"});
  EXPECT_EQ(run.exitStatus, 3) << run.Describe();
  EXPECT_EQ(run.output, "a.dwg: clean\nb.dwg: macros\nc.dwg: macros\nd.dwg: clean\n")
      << run.Describe();
  EXPECT_EQ(run.errors,
            "vbascan: missing.dwg: File not found.\n"
            "vbascan: nofolder/x.dwg: Invalid filename.\n")
      << run.Describe();
}

TEST_F(OutputModesTest, PathListsPrintOnlyTheirKind) {
  struct ListCase {
    std::vector<std::string> arguments;
    std::string expected;
  };
  const std::vector<ListCase> cases{
      {{"-l"}, "b.dwg\nc.dwg\n"},
      {{"--files-with-macros", "-0"}, std::string{"b.dwg\0c.dwg\0", 12}},
      {{"--files-without-macros"}, "a.dwg\nd.dwg\n"},
      {{"--files-without-macros", "--null"}, std::string{"a.dwg\0d.dwg\0", 12}},
  };
  for (const ListCase& listCase : cases) {
    std::vector<std::string> arguments = listCase.arguments;
    arguments.insert(arguments.end(),
                     {"--no-summary", "a.dwg", "b.dwg", "missing.dwg", "c.dwg", "d.dwg"});
    const ProcessResult run = Run(arguments);
    EXPECT_EQ(run.exitStatus, 3) << run.Describe();
    EXPECT_EQ(run.output, listCase.expected) << run.Describe();
    EXPECT_EQ(run.errors, "vbascan: missing.dwg: File not found.\n") << run.Describe();
  }
}

TEST_F(OutputModesTest, SummaryFollowsARunOfMoreThanOneFile) {
  const ProcessResult several = Run({"a.dwg", "b.dwg", "missing.dwg"});
  // 3000 + 2021 bytes read from the two files that could be opened.
  const std::regex summary{
      "vbascan: 3 files, 4\\.9 KiB read, 1 with macros, 1 error, 0 skipped, [0-9]+\\.[0-9]{2} s\n"};
  EXPECT_TRUE(std::regex_search(several.errors, summary)) << several.Describe();

  const ProcessResult one = Run({"b.dwg"});
  EXPECT_EQ(one.errors, "") << one.Describe();
  const ProcessResult dropped = Run({"--no-summary", "a.dwg", "b.dwg"});
  EXPECT_EQ(dropped.errors, "") << dropped.Describe();
}

TEST_F(OutputModesTest, QuietPrintsNothingAtAll) {
  const ProcessResult found = Run({"-q", "missing.dwg", "a.dwg", "b.dwg"});
  EXPECT_EQ(found.output + found.errors, "") << found.Describe();
  EXPECT_EQ(found.exitStatus & 1, 1) << found.Describe();
  const ProcessResult failed = Run({"-q", "a.dwg", "missing.dwg"});
  EXPECT_EQ(failed.output + failed.errors, "") << failed.Describe();
  EXPECT_EQ(failed.exitStatus, 2) << failed.Describe();
}

}  // namespace
