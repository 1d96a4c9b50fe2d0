// Little-endian integers at a checked offset of a span, for the drawing readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

namespace dwg {

// The caller has checked that the bytes are there; a read past the span is a fault of ours.
inline std::uint32_t Le32(std::span<const unsigned char> bytes, std::size_t at) {
  if (at > bytes.size() || bytes.size() - at < 4) {
    throw std::out_of_range("a 32-bit field past its bytes");
  }
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8U |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16U |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24U;
}

inline std::uint64_t Le64(std::span<const unsigned char> bytes, std::size_t at) {
  return Le32(bytes, at) | static_cast<std::uint64_t>(Le32(bytes, at + 4)) << 32U;
}

}  // namespace dwg
