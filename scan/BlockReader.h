// Fetches a source's bytes in blocks, front to back, with the end test before every read.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "os/ByteSource.h"

class BlockReader {
 public:
  // Reads from `start` on; `firstEndTest` is the size the caller has just asked, if any.
  BlockReader(os::ByteSource& source, std::span<unsigned char> block, std::uint64_t start,
              std::optional<std::uint64_t> firstEndTest);

  // The next block, valid until the next call; empty at the end of the source. Raises EInOutError,
  // with ReadBeyondEndOfFile when a file delivers fewer bytes than its size promised.
  std::span<const unsigned char> Next();
  // The size at the last end test; none for a stream.
  [[nodiscard]] std::optional<std::uint64_t> Size() const { return size_; }
  // The offset of the next block.
  [[nodiscard]] std::uint64_t Position() const { return position_; }

 private:
  os::ByteSource& source_;
  std::span<unsigned char> block_;
  std::uint64_t position_;
  std::optional<std::uint64_t> size_;
  // size_ was asked for the coming read, or the last read found the end there: no new end test.
  bool sizeIsFresh_;
};
