// Streams in what only POSIX systems have: /proc and /sys files whose sizes are no sizes, named
// pipes whose writer comes late, -q while a scan waits on a pipe, and a stream that fails after
// some bytes.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>

#include "ParsedJsonLines.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

using PosixStreamsTest = VbascanTest;

// The record of `path` among a run's records, or null.
const Json* RecordOf(const std::vector<Json>& records, const std::string& path) {
  for (const Json& record : records) {
    if (record.contains("path") && record["path"] == path) {
      return &record;
    }
  }
  return nullptr;
}

std::string ContentOf(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// Waits, up to `longest`, for `done`; returns whether it came.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds longest) {
  const auto until = std::chrono::steady_clock::now() + longest;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

TEST_F(PosixStreamsTest, AProcFileMetInAWalkIsReadWhole) {
  // /proc/PID/cmdline says it holds 0 bytes. It holds vbascan's own arguments with a NUL after
  // each, so that the arguments V, B, A, ... T put the marker in it.
  const ProcessResult run = Run({"--json", "--glob", "cmdline", "--", "/proc/self/", "V", "B", "A",
                                 "_", "P", "R", "O", "J", "E", "C", "T"});
  const std::vector<Json> records = ParsedLines(run);
  const Json* record = RecordOf(records, "/proc/self/cmdline");
  ASSERT_NE(record, nullptr) << run.Describe();
  EXPECT_EQ((*record)["verdict"], "macros") << record->dump();
  EXPECT_TRUE((*record)["size"].is_null()) << record->dump();
  ASSERT_TRUE((*record)["marker_offset"].is_number()) << record->dump();
  EXPECT_EQ((*record)["bytes_read"], (*record)["marker_offset"].get<std::uint64_t>() + 21)
      << record->dump();
}

TEST_F(PosixStreamsTest, ASysfsAttributeIsReadWholeWhateverSizeItGivesNamedAndInAWalk) {
  // It says 4096 bytes and holds 18 ("00:00:00:00:00:00\n").
  const std::string attribute = "/sys/class/net/lo/address";
  const std::string held = ContentOf(attribute);
  if (held.empty()) {
    GTEST_SKIP() << attribute << " is not there on this system";
  }
  const std::vector<std::vector<std::string>> runs{
      {"--json", attribute},
      {"--json", "--glob", "address", "/sys/class/net/lo/"},
  };
  for (const std::vector<std::string>& arguments : runs) {
    const ProcessResult run = Run(arguments);
    const std::vector<Json> records = ParsedLines(run);
    const Json* record = RecordOf(records, attribute);
    ASSERT_NE(record, nullptr) << run.Describe();
    EXPECT_EQ((*record)["verdict"], "clean") << run.Describe();
    EXPECT_EQ((*record)["bytes_read"], held.size()) << run.Describe();
    EXPECT_TRUE((*record)["size"].is_null()) << run.Describe();
  }
}

TEST_F(PosixStreamsTest, ANamedPipeWaitsForAWriterThatComesLateAsPathOrList) {
  Write("macros.dwg", BytesWithMarker(100, 100));
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    const char* writer;  // a shell command run once vbascan holds the pipe open
    const char* output;
  } rows[] = {
      {"a PATH", {"--no-summary", "pipe"}, "cat macros.dwg > pipe", "pipe: macros\n"},
      {"a list of paths",
       {"--no-summary", "--files-from", "pipe"},
       "echo macros.dwg > pipe",
       "macros.dwg: macros\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    MakeFifo("pipe");
    ProcessRequest bounded;
    bounded.timeout = std::chrono::seconds(30);
    ProcessResult run;
    std::atomic<bool> ended = false;
    std::thread runner([&] {
      run = Run(row.arguments, bounded);
      ended = true;
    });
    const fs::path pipe = fs::canonical(Folder() / "pipe");
    const bool waiting =
        WaitFor([&] { return ended || SomeProcessHoldsOpen(pipe); }, std::chrono::seconds(10)) &&
        !ended;
    ProcessRequest writer;
    writer.arguments = {"/bin/sh", "-c", row.writer};
    writer.workingFolder = Folder();
    writer.timeout = std::chrono::seconds(10);  // a writer without a reader waits for ever
    const ProcessResult written = RunProcess(writer);
    runner.join();
    EXPECT_TRUE(waiting) << "vbascan did not wait with the pipe open";
    EXPECT_FALSE(written.timedOut) << "no reader took the bytes: " << run.Describe();
    ASSERT_FALSE(run.timedOut) << run.Describe();
    EXPECT_EQ(run.exitStatus, 1) << run.Describe();
    EXPECT_EQ(run.output, row.output) << run.Describe();
    fs::remove(Folder() / "pipe");
  }
}

TEST_F(PosixStreamsTest, QuietEndsAtTheFirstMacrosWhateverAScanWaitsOn) {
  // The test holds the pipe open for writing and writes nothing: a scan of it waits until the
  // test lets go. With one job a file after the pipe must wait too; otherwise -q has its answer.
  Write("macros.dwg", BytesWithMarker(100, 100));
  MakeFifo("pipe");
  const struct {
    const char* jobs;
    std::vector<std::string> paths;
    bool endsWhileThePipeWaits;
  } rows[] = {
      {"1", {"pipe", "macros.dwg"}, false},
      {"1", {"macros.dwg", "pipe"}, true},
      {"4", {"pipe", "macros.dwg"}, true},
      {"4", {"macros.dwg", "pipe"}, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string("-j ") + row.jobs + " " + row.paths[0] + " " + row.paths[1]);
    const int holder = ::open((Folder() / "pipe").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    std::vector<std::string> arguments{"-q", "-j", row.jobs};
    arguments.insert(arguments.end(), row.paths.begin(), row.paths.end());
    ProcessRequest bounded;
    bounded.timeout = std::chrono::seconds(30);
    ProcessResult run;
    std::atomic<bool> ended = false;
    std::thread runner([&] {
      run = Run(arguments, bounded);
      ended = true;
    });
    // Long enough for a run that ends at once; a run that must wait is looked at for a second.
    const bool endedWhileHeld =
        WaitFor([&] { return ended.load(); },
                row.endsWhileThePipeWaits ? std::chrono::seconds(20) : std::chrono::seconds(1));
    ::close(holder);
    runner.join();
    EXPECT_EQ(endedWhileHeld, row.endsWhileThePipeWaits) << run.Describe();
    ASSERT_FALSE(run.timedOut) << run.Describe();
    EXPECT_EQ(run.exitStatus, 1) << run.Describe();
    EXPECT_EQ(run.output + run.errors, "") << run.Describe();
  }
}

TEST_F(PosixStreamsTest, AStreamThatFailsAfterSomeBytesReportsTheBytesReadUpToTheFailure) {
  // Standard input is a socket whose peer closes with bytes unread in its own queue: vbascan
  // reads the 1000 bytes sent, then the reset (ECONNRESET, 104, "I/O error 536871016").
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  const int given = ::fcntl(ends[1], F_DUPFD, 10);  // the copy vbascan inherits
  ASSERT_GE(given, 0);
  const std::string sent = CleanBytes(1000);
  ASSERT_EQ(::write(ends[0], sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
  ASSERT_EQ(::write(ends[1], "x", 1), 1);
  ::close(ends[0]);
  ::close(ends[1]);

  ProcessRequest request;
  request.arguments = {"/bin/bash", "-c", R"(exec "$0" --json - <&"$1")", VBASCAN_PATH,
                       std::to_string(given)};
  request.workingFolder = Folder();
  const ProcessResult run = RunProcess(request);
  ::close(given);
  EXPECT_EQ(run.exitStatus, 2) << run.Describe();
  const std::vector<Json> records = ParsedLines(run);
  ASSERT_EQ(records.size(), 2U) << run.Describe();
  EXPECT_EQ(records[0]["verdict"], "error") << records[0].dump();
  EXPECT_EQ(records[0]["error_code"], (1 << 29) + 104) << records[0].dump();
  EXPECT_EQ(records[0]["bytes_read"], sent.size()) << records[0].dump();
  EXPECT_TRUE(records[0]["size"].is_null()) << records[0].dump();
  EXPECT_EQ(records[1]["bytes_read"], sent.size()) << records[1].dump();
}

}  // namespace
