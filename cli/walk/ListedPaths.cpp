// The reading of a --files-from list in blocks, one path at a time, in bounded memory.
#include "cli/walk/ListedPaths.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/os/ListedNames.h"
#include "scan/os/ByteSource.h"
#include "scan/os/SystemCodes.h"

namespace {

constexpr std::size_t ListBlockSize = std::size_t{64} * 1024;
// UTF-8's byte-order mark, which some Windows tools put at the start of a text file.
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

bool ForEachListedPath(const std::string& listPath, char separator,
                       const std::function<bool(std::string&&)>& each,
                       const std::function<bool(std::string&&, const EInOutError&)>& refuse) {
  // Read through the engine's own file layer: the same opening, sharing and codes on every
  // platform, and a list from a pipe or standard input hands on each entry as it comes.
  const std::unique_ptr<os::ByteSource> list =
      listPath == "-" ? os::StandardInput() : os::OpenReadOnly(listPath);
  std::vector<unsigned char> block(ListBlockSize);
  std::string entry;
  bool tooLong = false;          // the entry passed the limit and was refused; the rest is dropped
  std::uint64_t lineNumber = 1;  // of the entry that `entry` holds
  // A list one path a line, as the system's own tools write text (cli/os/ListedNames.h).
  const bool windowsText = separator == '\n' && os::ListsAreWindowsText;
  // Ends the entry that `entry` holds (at a separator or at the end of the list).
  const auto endEntry = [&] {
    bool goOn = true;
    if (windowsText) {
      // CR LF ends a line as LF does (also CR CR LF, a CR LF list written out as text once more).
      while (!entry.empty() && entry.back() == '\r') {
        entry.pop_back();
      }
      if (lineNumber == 1 && entry.starts_with(ByteOrderMark)) {
        entry.erase(0, ByteOrderMark.size());
      }
      // Before the test for a NUL: a list in UTF-16 holds NULs in every line, and is refused
      // whole.
      os::CheckListedLine(entry, lineNumber);
    }
    // A NUL in a line would cut the path short: the file opened would not be the one listed.
    if (entry.find('\0') != std::string::npos) {
      goOn = refuse(std::move(entry), EInOutError(os::NulInPathCode()));
    } else if (!entry.empty()) {
      goOn = each(std::move(entry));
    }
    entry.clear();
    tooLong = false;
    ++lineNumber;
    return goOn;
  };
  for (std::uint64_t offset = 0;;) {
    const std::size_t got = list->ReadAt(offset, block);
    if (got == 0) {
      return endEntry();
    }
    offset += got;
    for (std::size_t index = 0; index < got; ++index) {
      const char byte = static_cast<char>(block[index]);
      if (byte == separator) {
        if (!endEntry()) {
          return false;
        }
        continue;
      }
      if (tooLong) {
        continue;
      }
      entry += byte;
      if (entry.size() == os::PathLimit) {
        tooLong = true;
        if (!refuse(std::exchange(entry, std::string{}), EInOutError(os::PathTooLongCode()))) {
          return false;
        }
      }
    }
  }
}
