// The exit status of vbascan: one bit for macros found, one for files not scanned, and 64 for a
// command line that cannot be run.
#include "VbascanFixture.h"

namespace {

struct ExitCase {
  const char* name;
  std::vector<std::string> arguments;
  int expected;
};

class ExitStatusTest : public VbascanTest {
 protected:
  void SetUp() override {
    Write("clean.dwg", CleanBytes(4000));
    Write("macros.dwg", BytesWithMarker(100, 100));
    Write("tree/drawing.dwg", CleanBytes(500));
    MakeSkippedEntry("tree/pipe");  // skipped inside a walk, and not a .dwg
  }
};

TEST_F(ExitStatusTest, BitsTellFoundAndErrorApartAndTogether) {
  const std::vector<ExitCase> cases{
      {"every file clean", {"clean.dwg"}, 0},
      {"marker found", {"clean.dwg", "macros.dwg"}, 1},
      {"file missing", {"clean.dwg", "missing.dwg"}, 2},
      {"found and missing", {"missing.dwg", "macros.dwg"}, 3},
      {"pipe skipped in a walk", {"tree"}, 2},
      {"pipe left out by --ext", {"--ext", "dwg", "tree"}, 0},
      {"pipe left out by --glob", {"-g", "*.dwg", "tree"}, 0},
      {"pipe left out by a !glob", {"-g", "!pipe", "tree"}, 0},
      {"found and skipped", {"macros.dwg", "tree"}, 3},
      {"no path", {}, 64},
      {"unknown option", {"--frobnicate", "clean.dwg"}, 64},
      {"no jobs", {"-j", "0", "clean.dwg"}, 64},
      {"-0 without a list mode", {"-0", "clean.dwg"}, 64},
      {"two output modes", {"-l", "--json", "clean.dwg"}, 64},
      {"standard input twice", {"--files-from", "-", "-"}, 64},
      {"--null-data without a list", {"--null-data", "clean.dwg"}, 64},
      // An empty value after "=" must not take the next argument as the value.
      {"empty --ext=", {"--ext=", "clean.dwg", "tree"}, 64},
      {"empty --glob=", {"--glob=", "clean.dwg", "tree"}, 64},
      {"empty --files-from=", {"--files-from=", "clean.dwg"}, 64},
      {"empty glob", {"--glob", "", "tree"}, 64},
      {"empty excluding glob", {"--glob", "!", "tree"}, 64},
      {"empty --files-from", {"--files-from", "", "clean.dwg"}, 64},
      // A list of extensions with an empty item: refused, never the next argument as the list.
      {"--ext=, alone", {"--ext=,", "clean.dwg", "tree"}, 64},
      {"--ext with a comma alone", {"--ext", ",", "clean.dwg", "tree"}, 64},
      {"--ext ending in a comma", {"--ext", "dwg,", "tree"}, 64},
      {"--ext starting with a comma", {"--ext", ",dwg", "tree"}, 64},
      {"--ext with two commas", {"--ext", "dwg,,dwt", "tree"}, 64},
      {"--ext of a dot alone", {"--ext", "dwt,.", "tree"}, 64},
      // Jobs in decimal digits only: no base prefix, no sign.
      {"jobs in hexadecimal", {"-j", "0x10", "clean.dwg"}, 64},
      {"jobs with a sign", {"-j", "+4", "clean.dwg"}, 64},
      {"too many jobs", {"-j", "1025", "clean.dwg"}, 64},
      {"jobs with a leading zero, decimal", {"-j", "0010", "clean.dwg"}, 0},
  };
  for (const ExitCase& exitCase : cases) {
    const ProcessResult run = Run(exitCase.arguments);
    EXPECT_EQ(run.exitStatus, exitCase.expected) << exitCase.name << "\n" << run.Describe();
  }
}

TEST_F(ExitStatusTest, UsageErrorShowsAShortUsageOnStandardError) {
  const ProcessResult run = Run({"--frobnicate", "clean.dwg"});
  EXPECT_EQ(run.exitStatus, 64) << run.Describe();
  EXPECT_EQ(run.output, "") << run.Describe();
  EXPECT_NE(run.errors.find("--frobnicate"), std::string::npos) << run.Describe();
  EXPECT_NE(run.errors.find("Usage: vbascan [OPTIONS] [--] PATH..."), std::string::npos)
      << run.Describe();
}

TEST_F(ExitStatusTest, HelpAndVersionSucceed) {
  const ProcessResult help = Run({"--help"});
  EXPECT_EQ(help.exitStatus, 0) << help.Describe();
  for (const char* phrase : {"Usage: vbascan", "--files-from", "VBA_PROJECT", ".docm", ".xlsm",
                             "encrypted", "DXF", "Exit status:", "path_base64"}) {
    EXPECT_NE(help.output.find(phrase), std::string::npos) << phrase << "\n" << help.Describe();
  }
  // Each system's help tells its own rules: how long a listed path may be, whether a backslash
  // is doubled, what a walk joins names with.
  const struct {
    const char* phrase;
    bool onPosix;
    bool onWindows;
  } systemPhrases[] = {
      {"4096", true, false},
      {"A backslash is doubled only where", true, false},
      {"vbascan -l DIR | head", true, false},
      {"32,767 UTF-16 characters", false, true},
      {"A backslash is printed as it is, never doubled", false, true},
      {R"(vbascan C:\data prints C:\data\plans\a.dwg)", false, true},
  };
  for (const auto& row : systemPhrases) {
    const bool expected = OnWindows ? row.onWindows : row.onPosix;
    EXPECT_EQ(help.output.find(row.phrase) != std::string::npos, expected) << row.phrase << "\n"
                                                                           << help.Describe();
  }
  // "/?" asks Windows programs for their help; elsewhere it is a path like any other.
  const ProcessResult slashQuestionMark = Run({"/?"});
  if (OnWindows) {
    EXPECT_EQ(slashQuestionMark.exitStatus, 0) << slashQuestionMark.Describe();
    EXPECT_EQ(slashQuestionMark.output, help.output) << slashQuestionMark.Describe();
    EXPECT_EQ(Run({"x.dwg", "/?"}).output, help.output);
    EXPECT_EQ(Run({"--", "/?"}).errors, "vbascan: /?: I/O error 123.\n");
  } else {
    EXPECT_EQ(slashQuestionMark.exitStatus, 2) << slashQuestionMark.Describe();
    EXPECT_EQ(slashQuestionMark.errors, "vbascan: /?: File not found.\n")
        << slashQuestionMark.Describe();
  }
  const ProcessResult version = Run({"--version"});
  EXPECT_EQ(version.exitStatus, 0) << version.Describe();
  EXPECT_EQ(version.output.rfind("vbascan ", 0), 0U) << version.Describe();
}

}  // namespace
