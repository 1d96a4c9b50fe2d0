// A reader over a bounded span of bytes: every read is checked against what is left, and a read
// that would run past the end raises EFormatError instead of reaching outside the span. It reads
// front to back, and at random too: a child reader over a range, a seek, a step back.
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
  [[nodiscard]] std::size_t Size() const { return bytes_.size(); }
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
  // Moves to `position` (at most Size()).
  void Seek(std::uint64_t position);
  // Moves `count` bytes back (at most Position()).
  void Back(std::size_t count);

  // A reader of the `count` bytes at `offset`, named `what` (which must outlive it), which must
  // lie in the span whole; its positions count from this reader's origin.
  [[nodiscard]] ByteReader Child(std::uint64_t offset, std::uint64_t count,
                                 std::string_view what) const;
  // The bytes of the `count` at `offset` that lie in the span: all of them, fewer where the span
  // ends first, none where it ends before `offset`.
  [[nodiscard]] std::span<const unsigned char> Within(std::uint64_t offset,
                                                      std::uint64_t count) const;

 private:
  // Invariant: position_ <= bytes_.size().
  std::span<const unsigned char> bytes_;
  std::size_t position_ = 0;
  std::string_view what_;
  std::size_t origin_;

  void Require(std::size_t count) const;
};

}  // namespace vba
