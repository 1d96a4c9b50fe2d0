// A reader over a bounded span of bytes: every read is checked against what is left, and a read
// that would run past the end raises EFormatError instead of reaching outside the span.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vba {

class ByteReader {
 public:
  // `what` names the bytes in the failure's message ("dir stream", "header"), and must outlive
  // the reader; `origin` is where they start in what holds them, for the message's positions.
  ByteReader(std::span<const unsigned char> bytes, std::string_view what, std::size_t origin = 0)
      : bytes_(bytes), what_(what), origin_(origin) {}

  [[nodiscard]] std::size_t Position() const { return position_; }
  // The position counted from `origin`'s start.
  [[nodiscard]] std::size_t Offset() const { return origin_ + position_; }
  [[nodiscard]] std::size_t Remaining() const { return bytes_.size() - position_; }
  [[nodiscard]] bool AtEnd() const { return position_ == bytes_.size(); }

  // Little-endian integers.
  std::uint8_t U8();
  std::uint16_t U16();
  std::uint32_t U32();
  std::uint64_t U64();
  // The next `count` bytes, a view into the span.
  std::span<const unsigned char> Bytes(std::size_t count);
  void Skip(std::size_t count);

 private:
  // Invariant: position_ <= bytes_.size().
  std::span<const unsigned char> bytes_;
  std::size_t position_ = 0;
  std::string_view what_;
  std::size_t origin_;

  void Require(std::size_t count) const;
};

}  // namespace vba
