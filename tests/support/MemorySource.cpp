// The reads of the memory source: tiny, shrinking and growing files, failing reads, streams.
#include "MemorySource.h"

#include <algorithm>
#include <cstring>

#include "scan/EInOutError.h"

std::optional<std::uint64_t> MemorySource::CurrentSize() {
  if (kind_ == Kind::Stream) {
    return std::nullopt;
  }
  if (cut_ && ++endTests_ == cut_->endTest) {
    bytes_.resize(std::min<std::size_t>(bytes_.size(), cut_->size));
  }
  const auto size = static_cast<std::uint64_t>(bytes_.size());
  bytes_.insert(bytes_.end(), growth_.begin(), growth_.end());
  growth_.clear();
  return size;
}

std::size_t MemorySource::ReadAt(std::uint64_t offset, std::span<unsigned char> into) {
  ++readCalls_;
  std::uint64_t end = bytes_.size();
  if (shrinkAfter_) {
    end = std::min(end, *shrinkAfter_);
  }
  const std::uint64_t start = kind_ == Kind::Stream ? streamPosition_ : offset;
  if (failure_) {
    if (start >= failure_->offset) {
      throw EInOutError(failure_->code);
    }
    end = std::min(end, failure_->offset);
  }
  std::uint64_t count = std::min<std::uint64_t>(end > start ? end - start : 0, into.size());
  if (kind_ == Kind::Stream) {
    count = std::min<std::uint64_t>(count, 7);  // a pipe hands out bytes in pieces
    streamPosition_ += count;
  }
  if (count > 0) {
    std::memcpy(into.data(), bytes_.data() + start, static_cast<std::size_t>(count));
  }
  bytesDelivered_ += count;
  return static_cast<std::size_t>(count);
}
