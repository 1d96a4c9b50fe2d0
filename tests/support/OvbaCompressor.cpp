// Compressing test fixtures into compressed containers.
#include "OvbaCompressor.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace {

constexpr std::size_t ChunkSize = 4096;

unsigned OffsetBits(std::size_t produced) {
  unsigned bits = 4;
  while ((std::size_t{1} << bits) < produced) {
    ++bits;
  }
  return bits;
}

std::vector<unsigned char> CompressChunk(std::span<const unsigned char> chunk) {
  std::vector<unsigned char> body;
  std::size_t position = 0;
  while (position < chunk.size()) {
    const std::size_t flagAt = body.size();
    body.push_back(0);
    for (unsigned token = 0; token < 8 && position < chunk.size(); ++token) {
      std::size_t bestLength = 0;
      std::size_t bestOffset = 0;
      const unsigned offsetBits = OffsetBits(position);
      const std::size_t maxLength = (std::size_t{0xFFFF} >> offsetBits) + 3;
      for (std::size_t from = position; from-- > 0;) {
        std::size_t length = 0;
        while (position + length < chunk.size() && length < maxLength &&
               chunk[from + length] == chunk[position + length]) {
          ++length;
        }
        if (length > bestLength) {
          bestLength = length;
          bestOffset = position - from;
        }
      }
      if (bestLength >= 3) {
        const auto copyToken =
            static_cast<std::uint16_t>(((bestOffset - 1) << (16 - offsetBits)) | (bestLength - 3));
        body.push_back(static_cast<unsigned char>(copyToken & 0xFF));
        body.push_back(static_cast<unsigned char>(copyToken >> 8));
        body[flagAt] |= static_cast<unsigned char>(1U << token);
        position += bestLength;
      } else {
        body.push_back(chunk[position]);
        ++position;
      }
    }
  }
  return body;
}

}  // namespace

std::vector<unsigned char> CompressContainer(std::span<const unsigned char> data) {
  std::vector<unsigned char> container = {0x01};
  for (std::size_t start = 0; start < data.size(); start += ChunkSize) {
    const auto chunk = data.subspan(start, std::min(ChunkSize, data.size() - start));
    auto body = CompressChunk(chunk);
    std::uint16_t header = 0;
    if (body.size() <= ChunkSize) {
      header = static_cast<std::uint16_t>(0xB000 | (body.size() - 1));
    } else if (chunk.size() == ChunkSize) {
      header = 0x3000 | 0x0FFF;
      body.assign(chunk.begin(), chunk.end());
    } else {
      throw std::logic_error("the last chunk does not compress into 4096 bytes");
    }
    container.push_back(static_cast<unsigned char>(header & 0xFF));
    container.push_back(static_cast<unsigned char>(header >> 8));
    container.insert(container.end(), body.begin(), body.end());
  }
  return container;
}
