// Hashing the bytes a scan reads as it reads them, and the rest of a file after its marker.
#include "cli/run/HashingSource.h"

std::size_t HashingSource::ReadAt(std::uint64_t offset, std::span<unsigned char> into) {
  const std::size_t got = inner_.ReadAt(offset, into);
  if (stream_) {
    digest_.Update(std::span<const unsigned char>(into.data(), got));
    hashed_ += got;
  } else if (offset <= hashed_ && offset + got > hashed_) {
    const auto already = static_cast<std::size_t>(hashed_ - offset);
    digest_.Update(std::span<const unsigned char>(into.data() + already, got - already));
    hashed_ = offset + got;
  }
  return got;
}

void HashingSource::ReadRest(std::span<unsigned char> buffer) {
  while (ReadAt(hashed_, buffer) > 0) {
  }
}
