// The lines of a list on Windows: text as Windows writes it, and UTF-8 as the program's paths are.
#include <windows.h>

#include <stdexcept>
#include <string>

#include "cli/os/ListedNames.h"
#include "scan/EInOutError.h"
#include "text/Utf16.h"

namespace os {

namespace {

// A list whose line is not UTF-8: the code of a path that is not (the system's "no mapping for
// the Unicode character"), and a message of its own, as the code's alone would not say which
// line or what to do. The run does not guess the code page: the console's (cmd's dir > list.txt)
// and the system's (Notepad's "ANSI") read the same bytes as different names.
class EListNotUtf8 : public EInOutError {
 public:
  explicit EListNotUtf8(std::uint64_t lineNumber)
      : EInOutError(ERROR_NO_UNICODE_TRANSLATION),
        message_("line " + std::to_string(lineNumber) +
                 " is not UTF-8, so the rest of the list is not read: write the list as UTF-8 "
                 "(in cmd: chcp 65001 before dir /b /s > list.txt; in PowerShell: "
                 "| Out-File -Encoding utf8 list.txt)") {}

  [[nodiscard]] const char* what() const noexcept override { return message_.what(); }

 private:
  std::runtime_error message_;  // copied without a throw, as an exception must be
};

}  // namespace

const bool ListsAreWindowsText = true;

void CheckListedLine(std::string_view line, std::uint64_t lineNumber) {
  if (!text::Utf16FromWtf8(line)) {
    throw EListNotUtf8(lineNumber);
  }
}

}  // namespace os
