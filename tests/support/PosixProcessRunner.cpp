// Runs a program as a child process on POSIX systems and captures its output and how it ended.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "ProcessRunner.h"

namespace {

// Both ends of a pipe, closed when they go out of scope.
class Pipe {
 public:
  Pipe() {
    if (::pipe2(ends_.data(), O_CLOEXEC) != 0) {
      throw std::runtime_error(std::string{"pipe: "} + std::strerror(errno));
    }
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }

  [[nodiscard]] int Read() const { return ends_[0]; }
  [[nodiscard]] int Write() const { return ends_[1]; }
  void CloseRead() { Close(ends_[0]); }
  void CloseWrite() { Close(ends_[1]); }

 private:
  static void Close(int& end) {
    if (end >= 0) {
      ::close(end);
      end = -1;
    }
  }
  std::array<int, 2> ends_{-1, -1};
};

std::string Quoted(const std::string& argument) {
  if (!argument.empty() &&
      argument.find_first_of(" '\"\\$`!*?[]{}()<>|&;\n\t") == std::string::npos) {
    return argument;
  }
  std::string quoted = "'";
  for (const char c : argument) {
    quoted += c == '\'' ? std::string{"'\\''"} : std::string(1, c);
  }
  return quoted + "'";
}

std::vector<std::string> CommandLine(const ProcessRequest& request) {
  std::vector<std::string> arguments;
  if (request.asUnprivilegedUser && RunningAsRoot()) {
    arguments = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  }
  arguments.insert(arguments.end(), request.arguments.begin(), request.arguments.end());
  return arguments;
}

// ThreadSanitizer's suppressions lie in the source tree, which may be closed to the unprivileged
// user: such a run reads a copy in its own folder. The options to give the child, if any change.
std::optional<std::string> ChildTsanOptions(const ProcessRequest& request) {
  const char* options = std::getenv("TSAN_OPTIONS");
  const std::string_view key = "suppressions=";
  if (!request.asUnprivilegedUser || !RunningAsRoot() || options == nullptr ||
      request.workingFolder.empty()) {
    return std::nullopt;
  }
  std::string rewritten = options;
  const std::size_t at = rewritten.find(key);
  if (at == std::string::npos) {
    return std::nullopt;
  }
  const std::size_t start = at + key.size();
  const std::size_t end = std::min(rewritten.find(':', start), rewritten.size());
  const std::filesystem::path copy = request.workingFolder / "tsan-suppressions.txt";
  std::filesystem::copy_file(rewritten.substr(start, end - start), copy,
                             std::filesystem::copy_options::overwrite_existing);
  rewritten.replace(start, end - start, copy.string());
  return rewritten;
}

}  // namespace

bool RunningAsRoot() { return ::geteuid() == 0; }

std::string ProcessResult::Describe() const {
  std::string text = "command: " + command + "\n";
  text += timedOut ? "timed out and killed\n"
                   : (signal != 0 ? "ended by signal " + std::to_string(signal) + "\n"
                                  : "exit status: " + std::to_string(exitStatus) + "\n");
  text += "--- standard output ---\n" + output + "\n--- standard error ---\n" + errors + "\n";
  return text;
}

ProcessResult RunProcess(const ProcessRequest& request) {
  // A child that stops reading its input must not end the test process with SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string> arguments = CommandLine(request);
  const std::optional<std::string> tsanOptions = ChildTsanOptions(request);
  ProcessResult result;
  result.command = "cd " + Quoted(request.workingFolder.string()) + " &&";
  for (const std::string& argument : arguments) {
    result.command += ' ';
    result.command += Quoted(argument);
  }

  Pipe input;
  Pipe output;
  Pipe errors;
  const auto started = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child < 0) {
    throw std::runtime_error(std::string{"fork: "} + std::strerror(errno));
  }
  if (child == 0) {
    ::dup2(input.Read(), STDIN_FILENO);
    ::dup2(output.Write(), STDOUT_FILENO);
    ::dup2(errors.Write(), STDERR_FILENO);
    if (request.closeStandardInput) {
      ::close(STDIN_FILENO);
    }
    if (request.closeStandardOutput) {
      ::close(STDOUT_FILENO);
    }
    ::signal(SIGPIPE, SIG_DFL);
    if (!request.workingFolder.empty() && ::chdir(request.workingFolder.c_str()) != 0) {
      ::_exit(126);
    }
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    if (tsanOptions) {
      ::setenv("TSAN_OPTIONS", tsanOptions->c_str(), 1);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  input.CloseRead();
  output.CloseWrite();
  errors.CloseWrite();
  ::fcntl(input.Write(), F_SETFL, O_NONBLOCK);

  // Feed the input and read both outputs until both are closed or the time is up.
  std::string_view toFeed = request.standardInput;
  if (toFeed.empty() && !request.holdStandardInputOpen) {
    input.CloseWrite();
  }
  bool outputOpen = true;
  bool errorsOpen = true;
  const auto deadline = started + request.timeout;
  while (outputOpen || errorsOpen) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      ::kill(child, SIGKILL);
      break;
    }
    std::array<pollfd, 3> watched{pollfd{output.Read(), POLLIN, 0},
                                  pollfd{errors.Read(), POLLIN, 0},
                                  pollfd{toFeed.empty() ? -1 : input.Write(), POLLOUT, 0}};
    if (::poll(watched.data(), watched.size(), static_cast<int>(left.count())) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string{"poll: "} + std::strerror(errno));
    }
    std::array<char, 65536> buffer{};
    const auto drain = [&](pollfd& watch, std::string& into, bool& open) {
      if (watch.fd < 0 || (watch.revents & (POLLIN | POLLHUP | POLLERR)) == 0) return;
      const ssize_t got = ::read(watch.fd, buffer.data(), buffer.size());
      if (got <= 0) {
        open = false;
      } else {
        into.append(buffer.data(), static_cast<std::size_t>(got));
      }
    };
    if (outputOpen) drain(watched[0], result.output, outputOpen);
    if (errorsOpen) drain(watched[1], result.errors, errorsOpen);
    if (outputOpen && request.closeOutputAfter &&
        result.output.size() >= *request.closeOutputAfter) {
      output.CloseRead();
      outputOpen = false;
    }
    if (!toFeed.empty() && (watched[2].revents & (POLLOUT | POLLERR)) != 0) {
      const ssize_t written = ::write(input.Write(), toFeed.data(), toFeed.size());
      if (written > 0) {
        toFeed.remove_prefix(static_cast<std::size_t>(written));
      } else if (written < 0 && errno != EAGAIN) {
        toFeed = {};  // the child does not read its input any more
      }
      if (toFeed.empty() && !request.holdStandardInputOpen) {
        input.CloseWrite();
      }
    }
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  result.elapsed = std::chrono::steady_clock::now() - started;
  if (WIFEXITED(status)) {
    result.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}
