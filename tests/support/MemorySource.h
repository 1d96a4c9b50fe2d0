// A source of bytes held in memory, for driving the scan through every path a real file can take:
// tiny or shrinking files, growing files, streams.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "scan/os/ByteSource.h"

class MemorySource final : public os::ByteSource {
 public:
  enum class Kind { File, Stream };

  MemorySource(std::span<const unsigned char> bytes, Kind kind)
      : bytes_(bytes.begin(), bytes.end()), kind_(kind) {}

  // The file claims its full size, but reads deliver nothing past `limit` bytes, as when another
  // program truncates it during the scan.
  void ShrinkAfter(std::uint64_t limit) { shrinkAfter_ = limit; }
  // Appends these bytes to the file right after the first end test, as a writer would.
  void GrowAfterFirstEndTest(std::span<const unsigned char> more) {
    growth_.assign(more.begin(), more.end());
  }

  std::optional<std::uint64_t> CurrentSize() override;
  std::size_t ReadAt(std::uint64_t offset, std::span<unsigned char> into) override;

  [[nodiscard]] int ReadCalls() const { return readCalls_.load(); }

 private:
  std::vector<unsigned char> bytes_;
  Kind kind_;
  std::uint64_t streamPosition_ = 0;
  std::optional<std::uint64_t> shrinkAfter_;
  std::vector<unsigned char> growth_;
  std::atomic<int> readCalls_ = 0;  // files are read from several threads at once
};
