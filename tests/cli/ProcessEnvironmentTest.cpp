// How vbascan copes with closed standard streams: a file the run opens must never take their place.
#include "VbascanFixture.h"

namespace {

class ProcessEnvironmentTest : public VbascanTest {
 protected:
  void SetUp() override {
    Write("clean.dwg", CleanBytes(100));
    Write("macros.dwg", BytesWithMarker(100, 100));
  }
};

TEST_F(ProcessEnvironmentTest, AClosedStandardStreamIsNeverAFileOfTheRun) {
  struct ClosedCase {
    const char* name;
    bool inputClosed;
    std::vector<std::string> arguments;
    std::string output;
    std::string errors;
    int status;
  };
  const std::vector<ClosedCase> cases{
      // The file opened first would take descriptor 0, and "-" would read it or a closed one.
      {"input closed, - after a file",
       true,
       {"-j", "1", "macros.dwg", "-"},
       "macros.dwg: macros\n-: clean\n",
       "",
       1},
      {"input closed, - first",
       true,
       {"-j", "4", "-", "macros.dwg"},
       "-: clean\nmacros.dwg: macros\n",
       "",
       1},
      {"input closed, a list from it",
       true,
       {"--files-from", "-", "clean.dwg"},
       "clean.dwg: clean\n",
       "",
       0},
      // The results would go to a file opened on descriptor 1, or to none.
      {"output closed",
       false,
       {"-j", "1", "macros.dwg", "missing.dwg"},
       "",
       "vbascan: missing.dwg: File not found.\n",
       3},
  };
  for (const ClosedCase& closed : cases) {
    std::vector<std::string> arguments{"--no-summary"};
    arguments.insert(arguments.end(), closed.arguments.begin(), closed.arguments.end());
    ProcessRequest request;
    request.closeStandardInput = closed.inputClosed;
    request.closeStandardOutput = !closed.inputClosed;
    const ProcessResult run = Run(arguments, request);
    EXPECT_EQ(run.exitStatus, closed.status) << closed.name << "\n" << run.Describe();
    EXPECT_EQ(run.output, closed.output) << closed.name << "\n" << run.Describe();
    EXPECT_EQ(run.errors, closed.errors) << closed.name << "\n" << run.Describe();
  }
}

}  // namespace
