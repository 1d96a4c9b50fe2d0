// Little-endian fields of the Office formats, and the read of a file's range that their readers
// share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "scan/os/ByteSource.h"

namespace office {

inline std::uint16_t Get16(std::span<const unsigned char> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8U));
}

inline std::uint32_t Get32(std::span<const unsigned char> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(Get16(bytes, at)) |
         (static_cast<std::uint32_t>(Get16(bytes, at + 2)) << 16U);
}

inline std::uint64_t Get64(std::span<const unsigned char> bytes, std::size_t at) {
  return static_cast<std::uint64_t>(Get32(bytes, at)) |
         (static_cast<std::uint64_t>(Get32(bytes, at + 4)) << 32U);
}

// The bytes [offset, offset + count) of a file whose size is known to cover them; a short read
// raises the failure that stopped it (EInOutError), as the scan does.
std::vector<unsigned char> ReadRange(os::ByteSource& file, std::uint64_t offset, std::size_t count);

}  // namespace office
