// Reading a project's bytes again from a file, or from what a stream kept of itself.
#include "vba/locate/ProjectBytes.h"

#include <algorithm>
#include <new>

namespace vba {

std::span<const unsigned char> FileBytes::View(std::uint64_t offset, std::size_t length) {
  // Sized by what the file holds now, not by what a header claims: a view costs the bytes there
  // are.
  const std::optional<std::uint64_t> size = file_.CurrentSize();
  std::size_t wanted = length;
  if (size) {
    wanted = *size > offset
                 ? static_cast<std::size_t>(std::min<std::uint64_t>(length, *size - offset))
                 : 0;
  }
  buffer_.resize(wanted);
  std::size_t got = 0;
  while (got < wanted) {
    const std::size_t count = file_.ReadAt(offset + got, std::span(buffer_).subspan(got));
    if (count == 0) {
      break;  // the end of a file that shrank
    }
    got += count;
  }
  return std::span(buffer_).first(got);
}

std::size_t StreamBytes::ReadAt(std::uint64_t offset, std::span<unsigned char> into) {
  const std::size_t got = stream_.ReadAt(offset, into);
  ended_ = got == 0;
  if (keepingFailed_) {
    return got;
  }
  try {
    kept_.insert(kept_.end(), into.begin(), into.begin() + static_cast<std::ptrdiff_t>(got));
  } catch (const std::bad_alloc&) {
    // No memory to keep the bytes: the scan goes on without them, and the project cannot be read.
    std::vector<unsigned char>{}.swap(kept_);
    keepingFailed_ = true;
    return got;
  }
  // Dropped in large steps, so that each byte is moved about once.
  if (kept_.size() >= 2 * StreamKeptBytes) {
    const std::size_t dropped = kept_.size() - StreamKeptBytes;
    kept_.erase(kept_.begin(), kept_.begin() + static_cast<std::ptrdiff_t>(dropped));
    first_ += dropped;
  }
  return got;
}

std::span<const unsigned char> StreamBytes::View(std::uint64_t offset, std::size_t length) {
  if (keepingFailed_) {
    throw std::bad_alloc();
  }
  const std::uint64_t start = offset - first_;
  // Reads on in blocks until the view is whole or the stream ends; nothing is dropped meanwhile.
  constexpr std::size_t Block = std::size_t{256} << 10U;
  while (!ended_ && kept_.size() < start + length) {
    const std::size_t before = kept_.size();
    kept_.resize(before + Block);
    const std::size_t got = stream_.ReadAt(0, std::span(kept_).subspan(before));
    kept_.resize(before + got);
    ended_ = got == 0;
  }
  if (start >= kept_.size()) {
    return {};
  }
  const auto available = static_cast<std::size_t>(kept_.size() - start);
  return std::span<const unsigned char>(kept_).subspan(static_cast<std::size_t>(start),
                                                       std::min(length, available));
}

}  // namespace vba
