// Runs part of a test in a child process: there it may change what belongs to the whole process
// (its descriptors, limits, user), and a scan that would wait forever ends with the child, which
// an alarm kills, instead of hanging the test.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

class ChildProcess {
 public:
  // Starts the child; it runs `body` and hands back the text that `body` returns.
  explicit ChildProcess(const std::function<std::string()>& body);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Whether the child has ended, without waiting for it.
  [[nodiscard]] bool Ended() const;
  // Waits for the child's end and returns its text: empty when it was killed or failed to start.
  std::string Report();

 private:
  pid_t child_ = -1;
  int channel_ = -1;  // the reading end of the pipe the child writes its text into
};

// Runs `body` in a child process and returns its text (see ChildProcess).
std::string InChildProcess(const std::function<std::string()>& body);
