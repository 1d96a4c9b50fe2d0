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

  // The next block, valid until the next call; empty at the end of the source. Raises EInOutError.
  // A file's read that comes back short of its size hands out the bytes that came, so that they
  // are searched, and the next call raises the failure. An end test that finds the size below the
  // position reached raises ReadBeyondEndOfFile: the file shrank under the scan.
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
  bool cutShort_ = false;  // the last read delivered fewer bytes than size_ promised
};

// A file's read came back short at `offset`, before the size it promised. Raises the failure that
// stopped it (the read that starts there meets it again), else ReadBeyondEndOfFile: the file
// shrank. `scratch` is at least one byte.
[[noreturn]] void RaiseShortReadFailure(os::ByteSource& file, std::uint64_t offset,
                                        std::span<unsigned char> scratch);

// Fills `into` from `offset` of a file whose size is known to cover it, all of it: a read short of
// that raises as RaiseShortReadFailure does.
void ReadExactly(os::ByteSource& file, std::uint64_t offset, std::span<unsigned char> into);
