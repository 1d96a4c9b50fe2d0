#include "cli/ListedPaths.h"

#include <memory>
#include <utility>
#include <vector>

#include "scan/os/ByteSource.h"

namespace {

constexpr std::size_t ListBlockSize = 64 * 1024;

}  // namespace

bool ForEachListedPath(const std::string& listPath, char separator,
                       const std::function<bool(std::string&&)>& each) {
  // Read through the engine's own file layer: the same opening, sharing and codes on every
  // platform, and a list from a pipe or standard input hands on each entry as it comes.
  const std::unique_ptr<os::ByteSource> list =
      listPath == "-" ? os::StandardInput() : os::OpenReadOnly(listPath);
  std::vector<unsigned char> block(ListBlockSize);
  std::string entry;
  for (std::uint64_t offset = 0;;) {
    const std::size_t got = list->ReadAt(offset, block);
    if (got == 0) {
      break;
    }
    offset += got;
    for (std::size_t index = 0; index < got; ++index) {
      const char byte = static_cast<char>(block[index]);
      if (byte != separator) {
        entry += byte;
      } else if (!entry.empty() && !each(std::exchange(entry, std::string{}))) {
        return false;
      }
    }
  }
  return entry.empty() || each(std::move(entry));
}
