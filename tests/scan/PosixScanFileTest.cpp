// ScanDrawing on what only POSIX systems have: named pipes, terminals, devices, /proc and /sys
// files named as files, quotes in names, and sparse files over 4 GiB.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "ChildProcess.h"
#include "MarkerFixtures.h"
#include "scan/ScanDrawing.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// What a scan of `path` answered and how much it read, or how it failed.
std::string ScanAnswer(const std::string& path) {
  try {
    MarkerScanner scanner;
    const ScanReport report = scanner.ScanPath(path);
    std::string answer =
        report.markerOffset ? "marker at " + std::to_string(*report.markerOffset) : "clean";
    answer += ", " + std::to_string(report.bytesRead) + " bytes read";
    return report.size ? answer + ", size " + std::to_string(*report.size) : answer + ", no size";
  } catch (const EInOutError& error) {
    return std::to_string(error.ErrorCode()) + " " + error.what();
  }
}

void WriteAll(int descriptor, const Bytes& bytes) {
  ASSERT_EQ(::write(descriptor, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

TEST(ScanDrawing, ANamedPipeWaitsForAWriterThatComesLateAsCatDoes) {
  // Until a pipe has had a writer, a read finds its end at once; the scan waits for one.
  std::signal(SIGPIPE, SIG_IGN);  // a scan that did not wait has gone when the writer writes
  const struct {
    const char* name;
    Bytes written;
    const char* answer;
  } rows[] = {
      {"bytes with the marker", Concat({Ascii("late "), MarkerBytes()}),
       "marker at 5, 26 bytes read, no size"},
      {"nothing: the writer's close ends the pipe", {}, "clean, 0 bytes read, no size"},
  };
  for (const auto& row : rows) {
    const TempFolder folder;
    const fs::path pipe = folder.Path() / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ChildProcess scan([&] { return ScanAnswer(pipe.string()); });
    // A writer's open succeeds once the scan has the pipe open; the writer comes a moment later.
    int writer = -1;
    for (int attempt = 0; attempt < 1000 && writer < 0; ++attempt) {
      writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      ::usleep(10000);
    }
    ASSERT_GE(writer, 0) << "the scan never opened the pipe";
    ::usleep(200000);
    (void)!::write(writer, row.written.data(), row.written.size());
    ::close(writer);
    EXPECT_EQ(scan.Report(), row.answer) << row.name;
  }
}

TEST(ScanDrawing, ANamedPipeIsReadUntilItsWriterCloses) {
  const struct {
    const char* name;
    Bytes first;
    Bytes rest;
    const char* answer;
  } rows[] = {
      {"a marker split by the writer's pause",
       Concat({Ascii("AC1032"), MarkerPrefix(9)}),
       {VbaProjectMarker.begin() + 9, VbaProjectMarker.end()},
       "marker at 6, 27 bytes read, no size"},
      {"no marker", Ascii("first part, "), Ascii("second part"), "clean, 23 bytes read, no size"},
  };
  for (const auto& row : rows) {
    const TempFolder folder;
    const fs::path pipe = folder.Path() / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // A reader of the test's own, which never reads, lets the writer open without waiting.
    const int keepOpen = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(keepOpen, 0);
    const int writer = ::open(pipe.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    WriteAll(writer, row.first);
    ChildProcess scan([&] {
      ::close(writer);  // the scan's own process must not keep the pipe open for writing
      return ScanAnswer(pipe.string());
    });
    // The rest comes once the scan has taken the first part: it finds the pipe empty and must
    // wait for the writer, not take the empty pipe for the end.
    for (int waiting = 1; !scan.Ended() && waiting > 0;) {
      ASSERT_EQ(::ioctl(writer, FIONREAD, &waiting), 0);
      ::usleep(1000);
    }
    WriteAll(writer, row.rest);
    ::close(writer);
    EXPECT_EQ(scan.Report(), row.answer) << row.name;
    ::close(keepOpen);
  }
}

TEST(ScanDrawing, StandardInputDevicesAndProcFilesNamedAsFilesAreReadToTheirEnd) {
  // /dev/stdin on a pipe; a process substitution <(...) names a pipe the same way.
  const std::string standardInput = InChildProcess([] {
    int channel[2];
    if (::pipe(channel) != 0) {
      return std::string("no pipe");
    }
    const Bytes content = Concat({Ascii("header "), MarkerBytes(), Ascii(" trailer")});
    (void)!::write(channel[1], content.data(), content.size());
    ::close(channel[1]);
    ::dup2(channel[0], STDIN_FILENO);
    return ScanAnswer("/dev/stdin");
  });
  EXPECT_EQ(standardInput, "marker at 7, 28 bytes read, no size");
  // A /proc file gives its size as 0, yet holds bytes.
  std::ifstream commandLine("/proc/self/cmdline", std::ios::binary);
  const std::string arguments(std::istreambuf_iterator<char>(commandLine), {});
  ASSERT_FALSE(arguments.empty());
  EXPECT_EQ(ScanAnswer("/proc/self/cmdline"),
            "clean, " + std::to_string(arguments.size()) + " bytes read, no size");
  // A sysfs attribute says it holds 4096 bytes, whatever it holds: that size is no size either.
  std::ifstream address("/sys/class/net/lo/address", std::ios::binary);
  const std::string held(std::istreambuf_iterator<char>(address), {});
  if (!held.empty()) {
    EXPECT_EQ(ScanAnswer("/sys/class/net/lo/address"),
              "clean, " + std::to_string(held.size()) + " bytes read, no size");
  }
  // A character device that ends at once.
  EXPECT_EQ(ScanAnswer("/dev/null"), "clean, 0 bytes read, no size");
}

TEST(ScanDrawing, ATerminalIsReadUntilItsEndOfInputAsStandardInputIs) {
  const struct {
    const char* name;
    Bytes typed;
    const char* answer;
  } rows[] = {
      {"a line holding the marker", Concat({Ascii("ab"), MarkerBytes(), Ascii("\n")}),
       "marker at 2, 23 bytes read, no size"},
      {"a line, then the end of input (Ctrl-D)", Ascii("no macros\n\x04"),
       "clean, 10 bytes read, no size"},
  };
  for (const auto& row : rows) {
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(::grantpt(terminal), 0);
    ASSERT_EQ(::unlockpt(terminal), 0);
    const std::string name = ::ptsname(terminal);
    // What a person types; the terminal hands it on a line at a time.
    WriteAll(terminal, row.typed);
    EXPECT_EQ(InChildProcess([&] { return ScanAnswer(name); }), row.answer) << row.name;
    ::close(terminal);
  }
}

// A POSIX name may hold quotes: the path is the name as given, quotes and all (Windows, whose
// names hold none, takes a pair around the path off).
TEST(ScanDrawing, QuotesAroundAPathBelongToTheName) {
  const TempFolder folder;
  folder.Write("\"quoted.dwg\"", MarkerBytes());
  folder.Write("quoted.dwg", Ascii("no marker here"));
  const fs::path previous = fs::current_path();
  fs::current_path(folder.Path());
  const std::string answer = ScanAnswer("\"quoted.dwg\"");
  fs::current_path(previous);
  EXPECT_EQ(answer, "marker at 0, 21 bytes read, size 21");
}

TEST(ScanDrawing, ScansAFileOver4GiBWholeAndFindsAMarkerPastThe4GiBLine) {
  const TempFolder folder;
  const fs::path file = folder.Path() / "huge.dwg";
  constexpr std::uint64_t MarkerOffset = (std::uint64_t{4} << 30) + 12345;
  const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(descriptor, 0);
  // A sparse file: its holes read as zeros and take no disk space.
  ASSERT_EQ(::pwrite(descriptor, VbaProjectMarker.data(), VbaProjectMarker.size(),
                     static_cast<off_t>(MarkerOffset)),
            static_cast<ssize_t>(VbaProjectMarker.size()));
  ASSERT_EQ(::ftruncate(descriptor, static_cast<off_t>(MarkerOffset + 4096)), 0);
  ::close(descriptor);

  const auto modified = fs::last_write_time(file);
  MarkerScanner scanner(std::size_t{4} << 20);
  const ScanReport report = scanner.ScanPath(file.string());
  EXPECT_EQ(report.markerOffset, MarkerOffset);
  EXPECT_EQ(report.size, MarkerOffset + 4096);
  EXPECT_EQ(fs::last_write_time(file), modified);
}

}  // namespace
