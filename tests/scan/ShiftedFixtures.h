// Bytes with pieces written at any bit, and the shifted marker search done bit by bit, to check
// the fast one against.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "scan/Marker.h"
#include "scan/dwg/Shifted2000.h"

// Bit `index` of `bytes`, bit 0 the high bit of byte 0, as a drawing's bit stream counts them.
inline bool BitOf(std::span<const unsigned char> bytes, std::size_t index) {
  return ((bytes[index / 8] >> (7 - index % 8)) & 1U) != 0;
}

// Overwrites the bits of `bytes` from bit 8 * at + shift on with those of `piece`.
inline void WriteBits(std::vector<unsigned char>& bytes, std::size_t at, unsigned shift,
                      std::span<const unsigned char> piece) {
  for (std::size_t bit = 0; bit < piece.size() * 8; ++bit) {
    const std::size_t target = at * 8 + shift + bit;
    const auto mask = static_cast<unsigned char>(0x80U >> (target % 8));
    if (BitOf(piece, bit)) {
      bytes[target / 8] |= mask;
    } else {
      bytes[target / 8] &= static_cast<unsigned char>(~mask);
    }
  }
}

// The first marker at shift 1 to 7 whose first bit lies in a byte at or after `from`, tried at
// every bit.
inline std::optional<ShiftedMarker> ReferenceShiftedMarker(std::span<const unsigned char> bytes,
                                                           std::size_t from = 0) {
  const std::span<const unsigned char> marker(VbaProjectMarker.data(), VbaProjectMarker.size());
  const std::size_t markerBits = marker.size() * 8;
  for (std::size_t at = from; at < bytes.size(); ++at) {
    for (unsigned shift = 1; shift < 8; ++shift) {
      const std::size_t first = at * 8 + shift;
      if (first + markerBits > bytes.size() * 8) {
        return std::nullopt;
      }
      bool same = true;
      for (std::size_t bit = 0; bit < markerBits && same; ++bit) {
        same = BitOf(bytes, first + bit) == BitOf(marker, bit);
      }
      if (same) {
        return ShiftedMarker{at, shift};
      }
    }
  }
  return std::nullopt;
}
