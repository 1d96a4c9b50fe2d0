// What a console shows after a program ran on it: runs the program on this process's console with
// its standard input from a pipe, closes the pipe once the console shows the progress line, and
// writes the rows the program left on the screen, as UTF-8 lines, into a file.
// Usage: console_screen DUMP PROGRAM [ARGUMENT...]; the exit status is the program's, or 69 when
// the progress line never showed.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "scan/os/Win32Handle.h"
#include "text/Utf16.h"

namespace {

// The progress line of vbascan, as it starts.
constexpr std::wstring_view ProgressStart = L"vbascan: 0 files";
constexpr auto Poll = std::chrono::milliseconds(50);
constexpr int PollsAtMost = 1200;  // a cap on a wait that would never end, not a timing

// The characters of one row of the console's screen, trailing blanks left out.
std::wstring Row(HANDLE console, SHORT row, SHORT width) {
  std::wstring text(static_cast<std::size_t>(width), L' ');
  DWORD read = 0;
  ::ReadConsoleOutputCharacterW(console, text.data(), static_cast<DWORD>(width), COORD{0, row},
                                &read);
  text.resize(read);
  text.erase(text.find_last_not_of(L' ') + 1);
  return text;
}

CONSOLE_SCREEN_BUFFER_INFO ScreenOf(HANDLE console) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ::GetConsoleScreenBufferInfo(console, &info);
  return info;
}

bool ShowsProgress(HANDLE console) {
  const CONSOLE_SCREEN_BUFFER_INFO info = ScreenOf(console);
  return Row(console, info.dwCursorPosition.Y, info.dwSize.X).find(ProgressStart) !=
         std::wstring::npos;
}

std::wstring CommandLine(int argc, wchar_t** argv) {
  std::wstring line;
  for (int index = 2; index < argc; ++index) {
    line += (line.empty() ? L"\"" : L" \"") + std::wstring{argv[index]} + L"\"";
  }
  return line;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fputs("usage: console_screen DUMP PROGRAM [ARGUMENT...]\n", stderr);
    return 64;
  }
  const HANDLE console = ::GetStdHandle(STD_OUTPUT_HANDLE);
  const SHORT firstRow = ScreenOf(console).dwCursorPosition.Y;

  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!::CreatePipe(&readEnd, &writeEnd, &inherited, 0)) {
    return 70;
  }
  const os::UniqueHandle input{readEnd};
  os::UniqueHandle feed{writeEnd};
  ::SetHandleInformation(feed.Get(), HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input.Get();
  startup.hStdOutput = console;
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  std::wstring command = CommandLine(argc, argv);
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &started)) {
    std::fprintf(stderr, "console_screen: cannot start the program: %lu\n", ::GetLastError());
    return 70;
  }
  const os::UniqueHandle process{started.hProcess};
  const os::UniqueHandle thread{started.hThread};

  bool progressShown = ShowsProgress(console);
  for (int poll = 0; poll < PollsAtMost && !progressShown; ++poll) {
    std::this_thread::sleep_for(Poll);
    progressShown = ShowsProgress(console);
  }
  feed.Reset();  // the end of the program's input: it prints its results and ends
  ::WaitForSingleObject(process.Get(), 60000);
  DWORD status = 0;
  ::GetExitCodeProcess(process.Get(), &status);

  const CONSOLE_SCREEN_BUFFER_INFO info = ScreenOf(console);
  std::ofstream dump(argv[1], std::ios::binary);
  for (SHORT row = firstRow; row <= info.dwCursorPosition.Y; ++row) {
    dump << text::Wtf8FromUtf16(Row(console, row, info.dwSize.X)) << '\n';
  }
  if (!progressShown) {
    std::fputs("console_screen: the program never showed its progress line\n", stderr);
    return 69;
  }
  return static_cast<int>(status);
}
