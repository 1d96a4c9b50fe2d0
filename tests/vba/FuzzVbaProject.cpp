// Fuzz target: the project reader, the directory check, the decompressor and the dir stream's
// parser on any bytes must end without a crash, a hang or a read outside the input, and keep to
// their limits.
#include <cstdlib>

#include "vba/Decompress.h"
#include "vba/DirStream.h"
#include "vba/VbaProject.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const unsigned char> bytes(data, size);
  // A marker's entry somewhere in the first sectors, chosen by the last byte.
  const std::uint64_t entry = size == 0 ? 0 : 512 + 128 * std::uint64_t{data[size - 1]};
  for (const auto& project : {vba::ReadProject(bytes), vba::ReadProject(bytes, entry)}) {
    if (project.modules.size() > vba::MaxModules) {
      std::abort();
    }
    std::size_t sources = 0;
    for (const auto& module : project.modules) {
      sources += module.source.size();
    }
    // UTF-8 takes at most three bytes for each byte of the sources' code page.
    if (sources > 3 * vba::MaxProjectSourceBytes) {
      std::abort();
    }
  }
  (void)vba::DirectoryHasEntryAt(bytes, entry);
  const auto decompressed = vba::Decompress(bytes, 1 << 16);
  if (decompressed.bytes.size() > (1 << 16)) {
    std::abort();
  }
  (void)vba::ParseDirStream(decompressed.bytes, vba::MaxModules);
  return 0;
}
