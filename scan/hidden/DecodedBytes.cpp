// Reads of decoded bytes held in memory.
#include "scan/hidden/DecodedBytes.h"

#include <algorithm>

std::size_t DecodedBytes::ReadAt(std::uint64_t offset, std::span<unsigned char> into) {
  if (offset >= bytes_.size()) {
    return 0;
  }
  const auto start = static_cast<std::size_t>(offset);
  const std::size_t count = std::min(into.size(), bytes_.size() - start);
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(start), count, into.begin());
  return count;
}
