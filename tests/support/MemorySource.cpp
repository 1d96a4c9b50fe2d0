#include "MemorySource.h"

#include <algorithm>
#include <cstring>

std::optional<std::uint64_t> MemorySource::CurrentSize() {
  if (kind_ == Kind::Stream) {
    return std::nullopt;
  }
  const auto size = static_cast<std::uint64_t>(bytes_.size());
  bytes_.insert(bytes_.end(), growth_.begin(), growth_.end());
  growth_.clear();
  return size;
}

std::size_t MemorySource::Read(std::span<unsigned char> into) {
  ++readCalls_;
  std::uint64_t end = bytes_.size();
  if (shrinkAfter_) {
    end = std::min(end, *shrinkAfter_);
  }
  // A stream hands out bytes in pieces of at most 7, as a pipe may.
  std::uint64_t count = end > position_ ? end - position_ : 0;
  count = std::min<std::uint64_t>(count, into.size());
  if (kind_ == Kind::Stream) {
    count = std::min<std::uint64_t>(count, 7);
  }
  std::memcpy(into.data(), bytes_.data() + position_, static_cast<std::size_t>(count));
  position_ += count;
  return static_cast<std::size_t>(count);
}
