// Decompression of compressed containers: raw chunks and chunks of literals and copy tokens.
#include "Decompress.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <string_view>

#include "ByteReader.h"
#include "EFormatError.h"

namespace vba {
namespace {

constexpr std::size_t ChunkOutputSize = 4096;

// Where a copy token's offset and length split its 16 bits: the more bytes the chunk has
// produced, the more bits the offset takes (4 to 12).
unsigned OffsetBits(std::size_t produced) {
  unsigned bits = 4;
  while ((std::size_t{1} << bits) < produced) {
    ++bits;
  }
  return bits;
}

class Output {
 public:
  Output(std::vector<unsigned char>& bytes, std::size_t cap) : bytes_(bytes), cap_(cap) {}

  void StartChunk() { chunkStart_ = bytes_.size(); }
  [[nodiscard]] std::size_t InChunk() const { return bytes_.size() - chunkStart_; }

  void Put(unsigned char byte) {
    Room(1);
    bytes_.push_back(byte);
  }
  // Copies `length` bytes from `offset` bytes back within the chunk, for the copy token at `at`;
  // the source may overlap what it writes.
  void Copy(std::size_t offset, std::size_t length, std::size_t at) {
    // The token's name for the failure's message, made without a heap allocation per token.
    constexpr std::string_view Prefix = "copy token at byte ";
    std::array<char, Prefix.size() + 24> name{};
    std::ranges::copy(Prefix, name.begin());
    const auto end = std::to_chars(name.data() + Prefix.size(), name.data() + name.size(), at).ptr;
    ByteReader chunk(std::span<const unsigned char>(bytes_).subspan(chunkStart_),
                     std::string_view(name.data(), static_cast<std::size_t>(end - name.data())));
    chunk.Seek(chunk.Size());
    chunk.Back(offset);
    const std::size_t from = chunkStart_ + chunk.Position();
    Room(length);
    for (std::size_t count = 0; count < length; ++count) {
      bytes_.push_back(bytes_[from + count]);
    }
  }

 private:
  std::vector<unsigned char>& bytes_;
  std::size_t cap_;
  std::size_t chunkStart_ = 0;

  void Room(std::size_t count) const {
    if (InChunk() + count > ChunkOutputSize) {
      throw EFormatError("a chunk at decompressed byte " + std::to_string(chunkStart_) +
                         " expands past 4096 bytes");
    }
    if (bytes_.size() + count > cap_) {
      throw EFormatError(
          "decompressed data exceeds the limit of " + std::to_string(cap_) + " bytes",
          ProblemKind::LimitReached);
    }
  }
};

void DecompressTokens(ByteReader& chunk, Output& output) {
  while (!chunk.AtEnd()) {
    const std::uint8_t flags = chunk.U8();
    for (unsigned token = 0; token < 8 && !chunk.AtEnd(); ++token) {
      if ((flags & (1U << token)) == 0) {
        output.Put(chunk.U8());
        continue;
      }
      const std::size_t at = chunk.Offset();
      const std::uint16_t copyToken = chunk.U16();
      const std::size_t produced = output.InChunk();
      const unsigned offsetBits = OffsetBits(produced);
      const unsigned lengthBits = 16 - offsetBits;
      const std::size_t length = (copyToken & ((1U << lengthBits) - 1)) + 3;
      const std::size_t offset = (static_cast<unsigned>(copyToken) >> lengthBits) + 1;
      output.Copy(offset, length, at);
    }
  }
}

}  // namespace

Decompressed Decompress(std::span<const unsigned char> container, std::size_t cap) {
  Decompressed result;
  Output output(result.bytes, cap);
  try {
    ByteReader reader(container, "compressed container");
    if (reader.U8() != 0x01) {
      throw EFormatError("compressed container does not start with signature byte 01");
    }
    while (!reader.AtEnd()) {
      const std::size_t at = reader.Position();
      const std::uint16_t header = reader.U16();
      const std::size_t size = (header & 0x0FFF) + 1;  // after the header; the format adds 3
      if (((header >> 12) & 0x7) != 0x3) {
        throw EFormatError("chunk at byte " + std::to_string(at) + " has no chunk signature");
      }
      if (size > reader.Remaining()) {
        throw EFormatError("chunk at byte " + std::to_string(at) + " declares " +
                           std::to_string(size) + " bytes; the container holds " +
                           std::to_string(reader.Remaining()) + " more");
      }
      const std::size_t bodyAt = reader.Position();
      ByteReader chunk(reader.Bytes(size), "chunk", bodyAt);
      output.StartChunk();
      if ((header & 0x8000) == 0) {
        // A raw chunk: its bytes as they are.
        while (!chunk.AtEnd()) {
          output.Put(chunk.U8());
        }
      } else {
        DecompressTokens(chunk, output);
      }
    }
  } catch (const EFormatError& error) {
    result.problem = error.what();
    result.limitReached = error.Kind() == ProblemKind::LimitReached;
  }
  return result;
}

}  // namespace vba
