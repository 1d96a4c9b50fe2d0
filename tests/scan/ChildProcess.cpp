// A part of a test run in a forked child process, with its report brought back.
#include "ChildProcess.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Far longer than any scan of a test takes; only a scan that waits forever meets it.
constexpr unsigned WatchdogSeconds = 60;

}  // namespace

ChildProcess::ChildProcess(const std::function<std::string()>& body) {
  int channel[2];
  if (::pipe(channel) != 0) {
    return;
  }
  child_ = ::fork();
  if (child_ < 0) {
    ::close(channel[0]);
    ::close(channel[1]);
    return;
  }
  if (child_ == 0) {
    ::close(channel[0]);
    ::alarm(WatchdogSeconds);
    const std::string report = body();
    (void)!::write(channel[1], report.data(), report.size());
    ::_exit(0);
  }
  ::close(channel[1]);
  channel_ = channel[0];
}

ChildProcess::~ChildProcess() { Report(); }

bool ChildProcess::Ended() const {
  // The pipe ends, or the child has written its text, only when the child is done.
  pollfd wait{channel_, POLLIN, 0};
  return channel_ < 0 || ::poll(&wait, 1, 0) != 0;
}

std::string ChildProcess::Report() {
  std::string report;
  if (channel_ < 0) {
    return report;
  }
  char buffer[256];
  for (ssize_t count; (count = ::read(channel_, buffer, sizeof buffer)) > 0;) {
    report.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(channel_);
  channel_ = -1;
  int status = 0;
  ::waitpid(child_, &status, 0);
  return report;
}

std::string InChildProcess(const std::function<std::string()>& body) {
  return ChildProcess(body).Report();
}
