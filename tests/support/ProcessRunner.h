// Runs a real program as a child process and captures what it prints and how it ends.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct ProcessRequest {
  std::vector<std::string> arguments;  // the program's path first
  std::filesystem::path workingFolder;
  std::string standardInput;           // bytes fed to the child; then its input ends
  bool holdStandardInputOpen = false;  // feed the bytes, then keep the input open until it ends
  bool asUnprivilegedUser = false;     // run as nobody (65534) when the tests run as root
  // Start the child with no standard input, or no standard output: the descriptor closed on
  // POSIX systems, an invalid handle given on Windows.
  bool closeStandardInput = false;
  bool closeStandardOutput = false;
  // Close the reading end of the child's standard output once this many bytes have come.
  std::optional<std::size_t> closeOutputAfter;
  std::chrono::milliseconds timeout{std::chrono::seconds(60)};
};

struct ProcessResult {
  std::string command;  // as a shell would show it, for failure messages
  std::string output;
  std::string errors;
  int exitStatus = -1;    // -1 when ended by a signal
  int signal = 0;         // the signal that ended it, if one did
  bool timedOut = false;  // killed after the timeout
  std::chrono::duration<double> elapsed{};

  // The command, its folder, status and both outputs: what a failing test should print.
  [[nodiscard]] std::string Describe() const;
};

// Runs the program and waits for its end (or kills it at the timeout). Ignores SIGPIPE in the
// calling process from then on, so that feeding a child that stops reading is safe.
ProcessResult RunProcess(const ProcessRequest& request);

// Whether the process runs as root, where permission tests need an unprivileged user.
bool RunningAsRoot();
