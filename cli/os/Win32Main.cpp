// The entry of vbascan on Windows: the command line comes as UTF-16 and goes on as UTF-8.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "cli/run/Main.h"
#include "cli/run/RunTotals.h"
#include "scan/EInOutError.h"
#include "scan/os/Win32Path.h"

namespace {

// The console shows UTF-8 from the C runtime (help, usage errors) while the program runs; its
// code page is put back at exit. Results go to the console as UTF-16 in any case.
class Utf8ConsoleOutput {
 public:
  Utf8ConsoleOutput() : previous_(::GetConsoleOutputCP()) {
    if (previous_ != 0) {
      ::SetConsoleOutputCP(CP_UTF8);
    }
  }
  Utf8ConsoleOutput(const Utf8ConsoleOutput&) = delete;
  Utf8ConsoleOutput& operator=(const Utf8ConsoleOutput&) = delete;
  ~Utf8ConsoleOutput() {
    if (previous_ != 0) {
      ::SetConsoleOutputCP(previous_);
    }
  }

 private:
  UINT previous_;  // 0 when the process has no console
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Lines end in "\n" alone, as on every platform.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  const Utf8ConsoleOutput console;
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(argc));
  for (int index = 0; index < argc; ++index) {
    try {
      arguments.push_back(os::Utf8FromWide(argv[index]));
    } catch (const EInOutError&) {
      // Half of a UTF-16 surrogate pair names nothing that UTF-8 can hold.
      std::cerr << "vbascan: argument " << index << " is not valid Unicode\n";
      return UsageExitStatus;
    }
  }
  std::vector<char*> pointers;
  pointers.reserve(arguments.size() + 1);
  for (std::string& argument : arguments) {
    pointers.push_back(argument.data());
  }
  pointers.push_back(nullptr);
  return VbascanMain(argc, pointers.data());
}
