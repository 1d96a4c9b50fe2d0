// The bytes a VBA project is read from after the scan: a file read again at any offset, or what
// a stream kept of itself while it was scanned and what follows it. Both hold at most a fixed
// number of bytes in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "scan/os/ByteSource.h"

namespace vba {

// The most bytes of a compound file that are read to find and read a project: 64 MiB, more
// than any project of real drawings holds.
inline constexpr std::size_t ProjectReadLimit = std::size_t{64} << 20U;
// How many bytes before the last one read a stream keeps while it is scanned with --inspect,
// so that a project that begins before the marker can still be read: 16 MiB.
inline constexpr std::size_t StreamKeptBytes = std::size_t{16} << 20U;

class ProjectBytes {
 public:
  ProjectBytes() = default;
  ProjectBytes(const ProjectBytes&) = delete;
  ProjectBytes& operator=(const ProjectBytes&) = delete;
  virtual ~ProjectBytes() = default;

  // The lowest offset that can be read: 0 for a file, the oldest byte kept for a stream.
  [[nodiscard]] virtual std::uint64_t First() const = 0;
  // Up to `length` bytes from `offset` (at least First()), fewer where the source ends; valid
  // until the next call. Raises EInOutError.
  virtual std::span<const unsigned char> View(std::uint64_t offset, std::size_t length) = 0;
  // The file itself, which a drawing's pages are read from at their offsets; none for a stream.
  virtual os::ByteSource* File() { return nullptr; }
  // One past the last byte that can be viewed without reading on: a stream's bytes read so far.
  // Later copies of the marker are looked for only before it, as reading on may wait for a
  // writer that never comes.
  [[nodiscard]] virtual std::uint64_t End() const { return UINT64_MAX; }
};

// A file, read again with positional reads into one buffer, sized by the bytes the file holds.
class FileBytes final : public ProjectBytes {
 public:
  explicit FileBytes(os::ByteSource& file) : file_(file) {}

  [[nodiscard]] std::uint64_t First() const override { return 0; }
  std::span<const unsigned char> View(std::uint64_t offset, std::size_t length) override;
  os::ByteSource* File() override { return &file_; }

 private:
  os::ByteSource& file_;
  std::vector<unsigned char> buffer_;
};

// A stream that keeps the last StreamKeptBytes (or more) of what the scan reads through it, and
// reads on from the stream where a view asks for more. When there is no memory to keep its bytes,
// the scan goes on without them and every view raises std::bad_alloc.
class StreamBytes final : public os::ByteSource, public ProjectBytes {
 public:
  explicit StreamBytes(os::ByteSource& stream) : stream_(stream) {}

  std::optional<std::uint64_t> CurrentSize() override { return std::nullopt; }
  std::size_t ReadAt(std::uint64_t offset, std::span<unsigned char> into) override;

  [[nodiscard]] std::uint64_t First() const override { return first_; }
  std::span<const unsigned char> View(std::uint64_t offset, std::size_t length) override;
  [[nodiscard]] std::uint64_t End() const override { return first_ + kept_.size(); }

 private:
  os::ByteSource& stream_;
  std::vector<unsigned char> kept_;  // the stream's bytes from offset first_ on
  std::uint64_t first_ = 0;
  bool ended_ = false;
  bool keepingFailed_ = false;  // no memory was left to keep the bytes read
};

}  // namespace vba
