// Compressing test fixtures into compressed containers.
#include "OvbaCompressor.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <unordered_map>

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
  // Earlier positions of each 3-byte prefix; the most recent few are tried as matches.
  constexpr std::size_t Tries = 32;
  std::unordered_map<std::uint32_t, std::vector<std::size_t>> earlier;
  auto key = [&chunk](std::size_t at) {
    return (std::uint32_t{chunk[at]} << 16) | (std::uint32_t{chunk[at + 1]} << 8) | chunk[at + 2];
  };
  auto remember = [&](std::size_t from, std::size_t to) {
    for (std::size_t at = from; at < to && at + 2 < chunk.size(); ++at) {
      earlier[key(at)].push_back(at);
    }
  };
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
      if (position + 2 < chunk.size()) {
        const auto found = earlier.find(key(position));
        if (found != earlier.end()) {
          const auto& starts = found->second;
          for (std::size_t tried = 0; tried < Tries && tried < starts.size(); ++tried) {
            const std::size_t from = starts[starts.size() - 1 - tried];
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
        }
      }
      const std::size_t step = bestLength >= 3 ? bestLength : 1;
      if (bestLength >= 3) {
        const auto copyToken =
            static_cast<std::uint16_t>(((bestOffset - 1) << (16 - offsetBits)) | (bestLength - 3));
        body.push_back(static_cast<unsigned char>(copyToken & 0xFF));
        body.push_back(static_cast<unsigned char>(copyToken >> 8));
        body[flagAt] |= static_cast<unsigned char>(1U << token);
      } else {
        body.push_back(chunk[position]);
      }
      remember(position, position + step);
      position += step;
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
