// The bounded reader's checked reads.
#include "ByteReader.h"

#include <string>

#include "EFormatError.h"

namespace vba {

void ByteReader::Require(std::size_t count) const {
  if (count > Remaining()) {
    throw EFormatError(std::string(what_) + " ends at byte " +
                       std::to_string(origin_ + bytes_.size()) + ", inside a field of " +
                       std::to_string(count) + " bytes at byte " + std::to_string(Offset()));
  }
}

std::span<const unsigned char> ByteReader::Bytes(std::size_t count) {
  Require(count);
  const auto view = bytes_.subspan(position_, count);
  position_ += count;
  return view;
}

std::uint8_t ByteReader::U8() { return Bytes(1)[0]; }

std::uint16_t ByteReader::U16() {
  const auto view = Bytes(2);
  return static_cast<std::uint16_t>(view[0] | (view[1] << 8));
}

std::uint32_t ByteReader::U32() {
  const auto view = Bytes(4);
  std::uint32_t value = 0;
  for (std::size_t at = 4; at-- > 0;) {
    value = (value << 8) | view[at];
  }
  return value;
}

std::uint64_t ByteReader::U64() {
  const std::uint64_t low = U32();
  const std::uint64_t high = U32();
  return low | (high << 32);
}

void ByteReader::Skip(std::size_t count) { Bytes(count); }

}  // namespace vba
