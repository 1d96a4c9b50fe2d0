// Reads a source block after block, with the end test before every read.
#include "BlockReader.h"

#include <algorithm>

#include "EInOutError.h"

BlockReader::BlockReader(os::ByteSource& source, std::span<unsigned char> block,
                         std::uint64_t start, std::optional<std::uint64_t> firstEndTest)
    : source_(source),
      block_(block),
      position_(start),
      size_(firstEndTest),
      sizeIsFresh_(firstEndTest.has_value()) {}

std::span<const unsigned char> BlockReader::Next() {
  if (cutShort_) {
    RaiseShortReadFailure(source_, position_, block_);
  }
  // The end test comes before every read, so an empty file is never read.
  if (!sizeIsFresh_) {
    size_ = source_.CurrentSize();
  }
  sizeIsFresh_ = false;
  if (size_ && position_ >= *size_) {
    if (position_ > *size_) {
      throw EInOutError(ReadBeyondEndOfFile);  // the file shrank under the scan
    }
    return {};
  }
  std::size_t wanted = block_.size();
  bool endProbed = false;
  if (size_ && *size_ - position_ < wanted) {
    // One byte more than the size promises, where the block has room: a read that stops at the
    // size found the end there, and serves as the next end test.
    wanted = static_cast<std::size_t>(*size_ - position_);
    endProbed = true;
  }
  const std::size_t got =
      source_.ReadAt(position_, std::span(block_.data(), wanted + (endProbed ? 1 : 0)));
  if (size_ && got < wanted) {
    if (got == 0) {
      throw EInOutError(ReadBeyondEndOfFile);  // nothing came and nothing failed: it shrank
    }
    cutShort_ = true;
  }
  sizeIsFresh_ = endProbed && got == wanted;
  position_ += got;
  return {block_.data(), got};  // empty when a stream has ended
}

void RaiseShortReadFailure(os::ByteSource& file, std::uint64_t offset,
                           std::span<unsigned char> scratch) {
  (void)file.ReadAt(offset, scratch.first(1));
  throw EInOutError(ReadBeyondEndOfFile);
}

void ReadExactly(os::ByteSource& file, std::uint64_t offset, std::span<unsigned char> into) {
  std::size_t done = 0;
  while (done < into.size()) {
    const std::size_t got = file.ReadAt(offset + done, into.subspan(done));
    if (got == 0) {
      RaiseShortReadFailure(file, offset + done, into.subspan(done));
    }
    done += got;
  }
}
