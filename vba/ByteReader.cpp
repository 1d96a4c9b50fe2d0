// The bounded reader's checked reads.
#include "ByteReader.h"

#include <algorithm>
#include <string>

#include "EFormatError.h"

namespace vba {
namespace {

// Moves through the bytes only after a check. The integer reads and Skip all go through Bytes,
// which calls Require before it advances, so a refused Bytes call leaves the position as it was.
// Child and Within count their offsets from the start of the view and leave the position alone.
std::string Number(std::uint64_t value) { return std::to_string(value); }

}  // namespace

void ByteReader::Require(std::size_t count) const {
  if (count > Remaining()) {
    throw EFormatError(std::string(what_) + " ends at byte " + Number(origin_ + bytes_.size()) +
                       ", inside a field of " + Number(count) + " bytes at byte " +
                       Number(Offset()));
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
  // Goes from the last byte to the first: 78 56 34 12 builds 0x12, 0x1234, 0x123456, 0x12345678.
  for (std::size_t at = 4; at-- > 0;) {
    value = (value << 8) | view[at];
  }
  return value;
}

std::uint64_t ByteReader::U64() {
  // Two statements fix the order of the reads; within one expression the high half could be read
  // first.
  const std::uint64_t low = U32();
  const std::uint64_t high = U32();
  return low | (high << 32);
}

void ByteReader::Skip(std::size_t count) { Bytes(count); }

void ByteReader::Seek(std::uint64_t position) {
  if (position > bytes_.size()) {
    throw EFormatError(std::string(what_) + " ends at byte " + Number(origin_ + bytes_.size()) +
                       ", before byte " + Number(origin_ + position));
  }
  position_ = static_cast<std::size_t>(position);
}

void ByteReader::Back(std::size_t count) {
  if (count > position_) {
    throw EFormatError(std::string(what_) + " reaches " + Number(count) +
                       " bytes back; its view has " + Number(position_));
  }
  position_ -= count;
}

ByteReader ByteReader::Child(std::uint64_t offset, std::uint64_t count,
                             std::string_view what) const {
  // Never adds offset and count, whose sum could wrap; the first test keeps the subtraction from
  // going below zero.
  if (offset > bytes_.size() || count > bytes_.size() - offset) {
    throw EFormatError(std::string(what) + " of " + Number(count) + " bytes at byte " +
                       Number(origin_ + offset) + " runs past the end of the " +
                       std::string(what_) + " at byte " + Number(origin_ + bytes_.size()));
  }
  return {bytes_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(count)), what,
          origin_ + static_cast<std::size_t>(offset)};
}

std::span<const unsigned char> ByteReader::Within(std::uint64_t offset, std::uint64_t count) const {
  if (offset >= bytes_.size()) {
    return {};
  }
  // With 10 bytes, offset 8 and count 4 give the last 2.
  return bytes_.subspan(
      static_cast<std::size_t>(offset),
      static_cast<std::size_t>(std::min<std::uint64_t>(count, bytes_.size() - offset)));
}

}  // namespace vba
