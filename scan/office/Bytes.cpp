// Exact reads of a file's ranges for the Office readers.
#include "scan/office/Bytes.h"

#include "scan/BlockReader.h"

namespace office {

void ReadExactly(os::ByteSource& file, std::uint64_t offset, std::span<unsigned char> into) {
  std::size_t done = 0;
  while (done < into.size()) {
    const std::size_t got = file.ReadAt(offset + done, into.subspan(done));
    if (got == 0) {
      RaiseShortReadFailure(file, offset + done, into.subspan(done));
    }
    done += got;
  }
}

std::vector<unsigned char> ReadRange(os::ByteSource& file, std::uint64_t offset,
                                     std::size_t count) {
  std::vector<unsigned char> bytes(count);
  ReadExactly(file, offset, bytes);
  return bytes;
}

}  // namespace office
