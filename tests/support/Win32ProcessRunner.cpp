// Runs a real program as a child process on Windows: CreateProcessW with pipes for its three
// standard streams, each served by a thread of its own.
#include <windows.h>

#include <atomic>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "ProcessRunner.h"
#include "text/Utf16.h"

namespace {

// An argument reaches the program as the test wrote it, an unpaired surrogate (WTF-8) too.
std::wstring Wide(std::string_view text) {
  std::optional<std::wstring> wide = text::Utf16FromWtf8(text);
  if (!wide) {
    throw std::runtime_error("not UTF-8: " + std::string(text));
  }
  return *std::move(wide);
}

// One argument as the C runtime's parser of the command line reads it back: quoted when it holds
// a blank or a quote, backslashes doubled before a quote.
std::wstring Quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return argument;
  }
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { Close(); }
  [[nodiscard]] HANDLE Get() const { return handle_; }
  HANDLE* Out() { return &handle_; }
  void Close() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) {
      ::CloseHandle(handle_);
    }
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

// A pipe whose end `childEnd` (0 read, 1 write) the child inherits.
struct Pipe {
  explicit Pipe(int childEnd) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    if (!::CreatePipe(read.Out(), write.Out(), &inheritable, 0)) {
      throw std::runtime_error("CreatePipe failed: " + std::to_string(::GetLastError()));
    }
    ::SetHandleInformation((childEnd == 0 ? write : read).Get(), HANDLE_FLAG_INHERIT, 0);
  }
  Handle read;
  Handle write;
};

// Reads `pipe` until it ends, into `into`; with a limit, closes it once that many bytes came.
void Drain(Handle& pipe, std::string& into, std::optional<std::size_t> closeAfter) {
  char buffer[65536];
  for (;;) {
    if (closeAfter && into.size() >= *closeAfter) {
      pipe.Close();  // the child's next write finds no reader
      return;
    }
    DWORD got = 0;
    if (!::ReadFile(pipe.Get(), buffer, sizeof buffer, &got, nullptr) || got == 0) {
      return;
    }
    into.append(buffer, got);
  }
}

}  // namespace

bool RunningAsRoot() { return false; }

std::string ProcessResult::Describe() const {
  std::string text = "command: " + command + "\n";
  text += timedOut ? "timed out and killed\n" : "exit status: " + std::to_string(exitStatus) + "\n";
  text += "--- standard output ---\n" + output + "\n--- standard error ---\n" + errors + "\n";
  return text;
}

ProcessResult RunProcess(const ProcessRequest& request) {
  ProcessResult result;
  std::wstring commandLine;
  result.command = "cd \"" + request.workingFolder.string() + "\" &&";
  for (const std::string& argument : request.arguments) {
    if (!commandLine.empty()) {
      commandLine += L' ';
    }
    commandLine += Quoted(Wide(argument));
    result.command += " " + argument;
  }

  Pipe input(0);
  Pipe output(1);
  Pipe errors(1);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = request.closeStandardInput ? INVALID_HANDLE_VALUE : input.read.Get();
  startup.hStdOutput = request.closeStandardOutput ? INVALID_HANDLE_VALUE : output.write.Get();
  startup.hStdError = errors.write.Get();
  PROCESS_INFORMATION process{};
  const std::wstring program = Wide(request.arguments.front());
  const std::wstring folder = request.workingFolder.wstring();
  const auto started = std::chrono::steady_clock::now();
  // Wine now and then refuses a start under load with ERROR_INTERNAL_ERROR; the next one works.
  for (int attempt = 1;; ++attempt) {
    if (::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                         CREATE_NO_WINDOW, nullptr, folder.empty() ? nullptr : folder.c_str(),
                         &startup, &process)) {
      break;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_INTERNAL_ERROR || attempt == 3) {
      throw std::runtime_error("CreateProcessW failed: " + std::to_string(error));
    }
  }
  const Handle child(process.hProcess);
  const Handle thread(process.hThread);
  // Only the child holds its ends now, so that each pipe ends when the child does.
  input.read.Close();
  output.write.Close();
  errors.write.Close();

  std::thread outputReader([&] { Drain(output.read, result.output, request.closeOutputAfter); });
  std::thread errorsReader([&] { Drain(errors.read, result.errors, std::nullopt); });
  std::thread inputWriter([&] {
    std::string_view left = request.standardInput;
    while (!left.empty()) {
      DWORD written = 0;
      if (!::WriteFile(input.write.Get(), left.data(), static_cast<DWORD>(left.size()), &written,
                       nullptr)) {
        break;  // the child does not read its input any more
      }
      left.remove_prefix(written);
    }
    if (!request.holdStandardInputOpen) {
      input.write.Close();
    }
  });

  const auto timeout = static_cast<DWORD>(request.timeout.count());
  if (::WaitForSingleObject(child.Get(), timeout) == WAIT_TIMEOUT) {
    result.timedOut = true;
    ::TerminateProcess(child.Get(), 1);
    ::WaitForSingleObject(child.Get(), INFINITE);
  }
  inputWriter.join();
  input.write.Close();
  outputReader.join();
  errorsReader.join();
  result.elapsed = std::chrono::steady_clock::now() - started;
  DWORD status = 0;
  ::GetExitCodeProcess(child.Get(), &status);
  result.exitStatus = static_cast<int>(status);
  return result;
}
