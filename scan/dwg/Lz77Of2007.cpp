// Decompresses the 2007 drawing format's LZ77 variant into an output of a size fixed beforehand.
#include "Lz77Of2007.h"

#include <array>
#include <cstdint>
#include <string>

namespace {

// One piece of a run of literal bytes: `size` bytes of the destination taken from `from` in the
// source. The format stores literals in a scrambled order: two and three bytes reversed, four and
// eight in order, sixteen as their two halves swapped.
struct Piece {
  std::uint8_t size;
  std::uint8_t from;
};

// The pieces of a run of 1 to 31 literal bytes, in the order they are written; runs of 32 bytes
// come first, each as its four eight-byte groups in reverse order.
constexpr std::array<std::array<Piece, 5>, 32> TailPieces = {{
    {},
    {{{1, 0}}},
    {{{2, 0}}},
    {{{3, 0}}},
    {{{4, 0}}},
    {{{1, 4}, {4, 0}}},
    {{{1, 5}, {4, 1}, {1, 0}}},
    {{{2, 5}, {4, 1}, {1, 0}}},
    {{{8, 0}}},
    {{{1, 8}, {8, 0}}},
    {{{1, 9}, {8, 1}, {1, 0}}},
    {{{2, 9}, {8, 1}, {1, 0}}},
    {{{4, 8}, {8, 0}}},
    {{{1, 12}, {4, 8}, {8, 0}}},
    {{{1, 13}, {4, 9}, {8, 1}, {1, 0}}},
    {{{2, 13}, {4, 9}, {8, 1}, {1, 0}}},
    {{{16, 0}}},
    {{{8, 9}, {1, 8}, {8, 0}}},
    {{{1, 17}, {16, 1}, {1, 0}}},
    {{{3, 16}, {16, 0}}},
    {{{4, 16}, {16, 0}}},
    {{{1, 20}, {4, 16}, {16, 0}}},
    {{{2, 20}, {4, 16}, {16, 0}}},
    {{{3, 20}, {4, 16}, {16, 0}}},
    {{{8, 16}, {16, 0}}},
    {{{8, 17}, {1, 16}, {16, 0}}},
    {{{1, 25}, {8, 17}, {1, 16}, {16, 0}}},
    {{{2, 25}, {8, 17}, {1, 16}, {16, 0}}},
    {{{4, 24}, {8, 16}, {16, 0}}},
    {{{1, 28}, {4, 24}, {8, 16}, {16, 0}}},
    {{{2, 28}, {4, 24}, {8, 16}, {16, 0}}},
    {{{1, 30}, {4, 26}, {8, 18}, {16, 2}, {2, 0}}},
}};

class Decompression {
 public:
  Decompression(std::span<const unsigned char> in, std::span<unsigned char> out)
      : in_(in), out_(out) {}

  std::size_t Run();

 private:
  struct Match {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
  };

  [[nodiscard]] bool AtEnd() const { return read_ >= in_.size(); }
  unsigned char Next();
  std::uint64_t LiteralLength(unsigned char opcode);
  Match ReadMatch(unsigned char& opcode);
  void CopyLiterals(std::uint64_t count);
  void CopyPiece(Piece piece, std::size_t source);
  void CopyMatch(Match match);

  std::span<const unsigned char> in_;
  std::span<unsigned char> out_;
  std::size_t read_ = 0;     // bytes of in_ taken
  std::size_t written_ = 0;  // bytes of out_ filled
};

unsigned char Decompression::Next() {
  if (AtEnd()) {
    throw EDamaged2007("compressed data cut short at byte " + std::to_string(read_));
  }
  return in_[read_++];
}

// A literal run's length: 8 to 22 from the opcode, or more in the bytes that follow it.
std::uint64_t Decompression::LiteralLength(unsigned char opcode) {
  std::uint64_t length = opcode + 8U;
  if (length == 0x17) {
    unsigned more = Next();
    length += more;
    if (more == 0xFF) {
      do {
        more = Next();
        more |= static_cast<unsigned>(Next()) << 8U;
        length += more;
      } while (more == 0xFFFF);
    }
  }
  return length;
}

// The copy an opcode starts; `opcode` becomes the last byte read, whose low three bits count the
// literal bytes that follow the copy.
Decompression::Match Decompression::ReadMatch(unsigned char& opcode) {
  Match match;
  switch (opcode >> 4U) {
    case 0: {
      match.length = (opcode & 0x0FU) + 0x13U;
      match.offset = Next();
      opcode = Next();
      match.length += (opcode >> 3U) & 0x10U;
      match.offset += ((opcode & 0x78U) << 5U) + 1U;
      break;
    }
    case 1: {
      match.length = (opcode & 0x0FU) + 3U;
      match.offset = Next();
      opcode = Next();
      match.offset += ((opcode & 0xF8U) << 5U) + 1U;
      break;
    }
    case 2: {
      match.offset = Next();
      match.offset |= static_cast<std::uint32_t>(Next()) << 8U;
      match.length = opcode & 7U;
      if ((opcode & 8U) == 0) {
        opcode = Next();
        match.length += opcode & 0xF8U;
      } else {
        ++match.offset;
        match.length += static_cast<std::uint32_t>(Next()) << 3U;
        opcode = Next();
        match.length += ((opcode & 0xF8U) << 8U) + 0x100U;
      }
      break;
    }
    default: {
      match.length = opcode >> 4U;
      match.offset = opcode & 0x0FU;
      opcode = Next();
      match.offset += ((opcode & 0xF8U) << 1U) + 1U;
      break;
    }
  }
  return match;
}

void Decompression::CopyPiece(Piece piece, std::size_t source) {
  const std::size_t from = source + piece.from;
  switch (piece.size) {
    case 2:
    case 3:
      for (std::size_t index = 0; index < piece.size; ++index) {
        out_[written_++] = in_[from + piece.size - 1 - index];
      }
      break;
    case 16:
      for (std::size_t index = 0; index < 16; ++index) {
        out_[written_++] = in_[from + (index + 8) % 16];
      }
      break;
    default:
      for (std::size_t index = 0; index < piece.size; ++index) {
        out_[written_++] = in_[from + index];
      }
      break;
  }
}

void Decompression::CopyLiterals(std::uint64_t count) {
  if (count > in_.size() - read_ || count > out_.size() - written_) {
    throw EDamaged2007("a run of " + std::to_string(count) + " literal bytes at byte " +
                       std::to_string(read_) + " overruns the data");
  }
  auto left = static_cast<std::size_t>(count);
  for (; left >= 32; left -= 32, read_ += 32) {
    for (std::size_t group = 0; group < 4; ++group) {
      CopyPiece({8, static_cast<std::uint8_t>(24 - group * 8)}, read_);
    }
  }
  for (const Piece piece : TailPieces[left]) {
    if (piece.size != 0) {
      CopyPiece(piece, read_);
    }
  }
  read_ += left;
}

void Decompression::CopyMatch(Match match) {
  if (match.offset == 0 || match.offset > written_ || match.length > out_.size() - written_) {
    throw EDamaged2007("a copy of " + std::to_string(match.length) + " bytes from " +
                       std::to_string(match.offset) + " back at byte " + std::to_string(written_) +
                       " overruns the data");
  }
  // Byte by byte: a copy may overlap the bytes it writes.
  for (std::uint32_t index = 0; index < match.length; ++index, ++written_) {
    out_[written_] = out_[written_ - match.offset];
  }
}

std::size_t Decompression::Run() {
  std::uint64_t literals = 0;
  unsigned char opcode = Next();
  // An opening 0x2X opcode is followed by two bytes the format skips and a count of literals.
  if ((opcode & 0xF0U) == 0x20U) {
    Next();
    Next();
    literals = Next() & 7U;
    if (literals == 0) {
      throw EDamaged2007("compressed data opens with no literal byte");
    }
  }
  while (!AtEnd()) {
    CopyLiterals(literals != 0 ? literals : LiteralLength(opcode));
    literals = 0;
    if (AtEnd()) {
      break;
    }
    opcode = Next();
    for (Match match = ReadMatch(opcode);; match = ReadMatch(opcode)) {
      CopyMatch(match);
      literals = opcode & 7U;
      if (literals != 0 || AtEnd()) {
        break;
      }
      opcode = Next();
      // An opcode below 0x10 here counts literals; 0xFX is the copy 0x0X would be elsewhere.
      if ((opcode >> 4U) == 0) {
        break;
      }
      if ((opcode >> 4U) == 0x0F) {
        opcode &= 0x0FU;
      }
    }
  }
  return written_;
}

}  // namespace

std::size_t Decompress2007(std::span<const unsigned char> compressed,
                           std::span<unsigned char> into) {
  return Decompression(compressed, into).Run();
}
