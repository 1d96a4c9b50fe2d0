// Decompresses the 2004 format's LZ77 variant: literal runs and copies from the output so far,
// each told by an opcode whose range gives the length's and the offset's encoding.
#include "scan/dwg/Lz77Of2004.h"

#include <string>

#include "scan/dwg/DamagedDrawing.h"

namespace dwg {
namespace {

class Decompressor {
 public:
  Decompressor(std::span<const unsigned char> input, std::size_t most, std::uint64_t at)
      : input_(input), most_(most), at_(at) {}

  std::vector<unsigned char> Run() {
    // The stream opens with a literal run, or straight with an opcode.
    std::uint8_t opcode = LiteralRunOrOpcode();
    while (true) {
      if (opcode == 0) {
        if (AtEnd()) {
          break;  // the bytes end without the end mark
        }
        opcode = Byte();
      }
      std::size_t length = 0;
      std::size_t offset = 0;
      std::size_t literals = 0;
      if (opcode >= 0x40) {
        // A short copy: length and two bits of the offset in the opcode, the rest in one byte.
        length = static_cast<std::size_t>(opcode >> 4U) - 1;
        const std::uint8_t next = Byte();
        offset = static_cast<std::size_t>(next) << 2U | static_cast<std::size_t>(opcode >> 2U & 3U);
        literals = opcode & 3U;
      } else if (opcode >= 0x20) {
        // A copy within 16 KiB: the length in the opcode, or after it when the opcode is 0x20.
        length = opcode == 0x20 ? LongCount() + 0x21 : opcode - std::size_t{0x1E};
        offset = TwoByteOffset(literals);
      } else if (opcode >= 0x10) {
        if (opcode == 0x11) {
          break;  // the end mark
        }
        // A far copy: the offset's top bit in the opcode's bit 3, 0x4000 added to the offset.
        const std::size_t inOpcode = opcode & 7U;
        length = (inOpcode == 0 ? LongCount() + 7 : inOpcode) + 2;
        offset = TwoByteOffset(literals) + (static_cast<std::size_t>(opcode & 8U) << 11U) + 0x3FFF;
      } else {
        Fail("an opcode below 0x10 where a copy begins");
      }
      Copy(offset + 1, length);
      if (literals == 0) {
        opcode = LiteralRunOrOpcode();
      } else {
        Literals(literals);
        opcode = 0;
      }
    }
    return std::move(output_);
  }

 private:
  [[noreturn]] void Fail(const std::string& why) const {
    throw EDamagedDrawing(
        "its compressed data is damaged: " + why + " at byte " + std::to_string(position_), at_);
  }

  [[nodiscard]] bool AtEnd() const { return position_ == input_.size(); }

  std::uint8_t Byte() {
    if (AtEnd()) {
      Fail("the bytes end inside an opcode");
    }
    return input_[position_++];
  }

  // A count past what an opcode holds: each zero byte adds 0xFF, the first byte that is not zero
  // ends it and is added.
  std::size_t ZeroRun() {
    std::size_t count = 0;
    std::uint8_t next = Byte();
    while (next == 0) {
      count += 0xFF;
      if (count > most_ + 0xFF) {
        Fail("a length longer than the output");
      }
      next = Byte();
    }
    return count + next;
  }

  std::size_t LongCount() {
    const std::uint8_t first = Byte();
    return first != 0 ? first : 0xFF + ZeroRun();
  }

  // The 14 bits of an offset in two bytes; the first byte's low two bits are the literals that
  // follow the copy.
  std::size_t TwoByteOffset(std::size_t& literals) {
    const std::uint8_t first = Byte();
    const std::uint8_t second = Byte();
    literals = first & 3U;
    return static_cast<std::size_t>(first >> 2U) | static_cast<std::size_t>(second) << 6U;
  }

  // A literal run: 0x01 to 0x0F stand for 4 to 18 bytes, 0x00 for more; any other byte is the
  // next opcode, and no run comes first.
  std::uint8_t LiteralRunOrOpcode() {
    if (AtEnd()) {
      return 0;
    }
    const std::uint8_t first = Byte();
    if (first >= 0x10) {
      return first;
    }
    Literals((first == 0 ? 0x0F + ZeroRun() : first) + std::size_t{3});
    return 0;
  }

  void Literals(std::size_t count) {
    if (count > input_.size() - position_) {
      Fail("a literal run longer than the bytes left");
    }
    if (count > most_ - output_.size()) {
      Fail("more output than the " + std::to_string(most_) + " bytes claimed");
    }
    output_.insert(output_.end(), input_.begin() + static_cast<std::ptrdiff_t>(position_),
                   input_.begin() + static_cast<std::ptrdiff_t>(position_ + count));
    position_ += count;
  }

  void Copy(std::size_t distance, std::size_t length) {
    if (distance > output_.size()) {
      Fail("a copy from before the output's start");
    }
    if (length > most_ - output_.size()) {
      Fail("more output than the " + std::to_string(most_) + " bytes claimed");
    }
    // Byte by byte: a copy may overlap what it writes.
    const std::size_t from = output_.size() - distance;
    for (std::size_t index = 0; index < length; ++index) {
      const unsigned char byte = output_[from + index];
      output_.push_back(byte);
    }
  }

  std::span<const unsigned char> input_;
  std::size_t position_ = 0;  // invariant: position_ <= input_.size()
  std::size_t most_;
  std::uint64_t at_;
  std::vector<unsigned char> output_;  // invariant: output_.size() <= most_
};

}  // namespace

std::vector<unsigned char> DecompressLz77Of2004(std::span<const unsigned char> compressed,
                                                std::size_t most, std::uint64_t at) {
  return Decompressor(compressed, most, at).Run();
}

}  // namespace dwg
