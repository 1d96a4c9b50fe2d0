// The exact read of a file's range for the Office readers.
#include "scan/office/Bytes.h"

#include "scan/BlockReader.h"

namespace office {

std::vector<unsigned char> ReadRange(os::ByteSource& file, std::uint64_t offset,
                                     std::size_t count) {
  std::vector<unsigned char> bytes(count);
  ReadExactly(file, offset, bytes);
  return bytes;
}

}  // namespace office
