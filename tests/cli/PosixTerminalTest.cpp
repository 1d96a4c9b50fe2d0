// How vbascan behaves towards the programs around it, as only POSIX systems show it: a full
// device as output, and the progress line that only a terminal gets.
#include <algorithm>

#include "VbascanFixture.h"

namespace {

using PosixTerminalTest = VbascanTest;

TEST_F(PosixTerminalTest, OutputThatCannotBeWrittenIsAFailure) {
  Write("a.dwg", CleanBytes(10));
  ProcessRequest request;
  request.arguments = {"/bin/sh", "-c", std::string{VBASCAN_PATH} + " a.dwg a.dwg >/dev/full"};
  request.workingFolder = Folder();
  const ProcessResult run = RunProcess(request);
  EXPECT_EQ(run.exitStatus, 2) << "a lost result must not look like success\n" << run.Describe();
  EXPECT_NE(run.errors.find("vbascan: cannot write the results: No space left on device"),
            std::string::npos)
      << run.Describe();
}

// Runs `command` through the shell, with standard error either a pipe or, through script(1), a
// terminal. The input of vbascan comes from a `sleep`, so the run lasts two seconds.
ProcessResult RunSlowly(const std::filesystem::path& folder, bool onTerminal) {
  const std::string command = std::string{"sleep 2 | "} + VBASCAN_PATH + " -";
  ProcessRequest request;
  request.workingFolder = folder;
  request.timeout = std::chrono::seconds(30);
  if (onTerminal) {
    request.arguments = {"/usr/bin/script", "--quiet", "--return",
                         "--command",       command,   "/dev/null"};
  } else {
    request.arguments = {"/bin/sh", "-c", command};
  }
  return RunProcess(request);
}

TEST_F(PosixTerminalTest, ProgressLineOnlyOnATerminalAndErasedAtTheEnd) {
  const ProcessResult terminal = RunSlowly(Folder(), true);
  EXPECT_EQ(terminal.exitStatus, 0) << terminal.Describe();
  const std::string drawn = "\rvbascan: 0 files, 0 with macros, 0 errors, 0 B/s\x1b[K";
  const std::size_t progress = terminal.output.find(drawn);
  EXPECT_NE(progress, std::string::npos) << terminal.Describe();
  const std::size_t erased = terminal.output.find("\r\x1b[K-: clean");
  EXPECT_NE(erased, std::string::npos) << "erased before the result\n" << terminal.Describe();
  EXPECT_LT(progress, erased) << terminal.Describe();

  const ProcessResult pipe = RunSlowly(Folder(), false);
  EXPECT_EQ(pipe.exitStatus, 0) << pipe.Describe();
  EXPECT_EQ(pipe.output, "-: clean\n") << pipe.Describe();
  EXPECT_EQ(pipe.errors, "") << "no progress line in a pipe\n" << pipe.Describe();
}

TEST_F(PosixTerminalTest, ProgressCountsTheBytesOfAFileStillBeingRead) {
  // 3 MB come at once, then the input stays open for two seconds: the one file is unfinished
  // on every progress line, and its bytes must show in the rate.
  const std::string command =
      std::string{"{ head -c 3000000 /dev/zero; sleep 2; } | "} + VBASCAN_PATH + " -";
  ProcessRequest request;
  request.workingFolder = Folder();
  request.timeout = std::chrono::seconds(30);
  request.arguments = {"/usr/bin/script", "--quiet", "--return", "--command", command, "/dev/null"};
  const ProcessResult run = RunProcess(request);
  EXPECT_EQ(run.exitStatus, 0) << run.Describe();
  const std::string drawn = "\rvbascan: 0 files, 0 with macros, 0 errors, ";
  std::vector<std::string> rates;
  for (std::size_t at = run.output.find(drawn); at != std::string::npos;
       at = run.output.find(drawn, at + 1)) {
    const std::size_t start = at + drawn.size();
    rates.push_back(run.output.substr(start, run.output.find('\x1b', start) - start));
  }
  ASSERT_FALSE(rates.empty()) << run.Describe();
  EXPECT_NE(std::find_if(rates.begin(), rates.end(),
                         [](const std::string& rate) { return rate != "0 B/s"; }),
            rates.end())
      << "bytes were read while no file was finished\n"
      << run.Describe();
  EXPECT_NE(run.output.find("-: clean"), std::string::npos) << run.Describe();
}

}  // namespace
