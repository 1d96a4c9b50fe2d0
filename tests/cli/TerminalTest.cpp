// How vbascan behaves towards the program that reads its output: a reader that goes away.
#include "VbascanFixture.h"

namespace {

class TerminalTest : public VbascanTest {};

TEST_F(TerminalTest, ClosedOutputEndsTheRunQuietly) {
  const std::string name = "a-rather-long-name-so-that-the-output-fills-the-pipe.dwg";
  Write(name, CleanBytes(10));
  std::string list;
  for (int index = 0; index < 20000; ++index) {
    list += name + "\n";  // about 1.3 MB of output: far more than a pipe holds
  }
  Write("list.txt", list);
  ProcessRequest request;
  request.closeOutputAfter = 100;
  request.timeout = std::chrono::seconds(30);
  const ProcessResult run = Run({"--files-from", "list.txt"}, request);
  ASSERT_FALSE(run.timedOut) << run.Describe();
  EXPECT_EQ(run.signal, 0) << run.Describe();
  EXPECT_EQ(run.exitStatus, 0) << run.Describe();
  EXPECT_EQ(run.errors, "") << "no error and no summary after the reader left\n" << run.Describe();
}

}  // namespace
