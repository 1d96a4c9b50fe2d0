// A source of bytes held in memory, for driving the scan through every path a real file can take:
// tiny or shrinking files, growing files, failing reads, streams.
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
  // Reads deliver the bytes before `offset`; a read that starts at or past it raises
  // EInOutError(code), as a disk that cannot read a sector does.
  void FailAt(std::uint64_t offset, int code) { failure_ = Failure{offset, code}; }
  // Appends these bytes to the file right after the first end test, as a writer would.
  void GrowAfterFirstEndTest(std::span<const unsigned char> more) {
    growth_.assign(more.begin(), more.end());
  }
  // Cuts the file to `size` bytes just before end test number `endTest` (from 1) asks its size.
  void CutAtEndTest(int endTest, std::uint64_t size) { cut_ = Cut{endTest, size}; }

  std::optional<std::uint64_t> CurrentSize() override;
  std::size_t ReadAt(std::uint64_t offset, std::span<unsigned char> into) override;

  [[nodiscard]] int ReadCalls() const { return readCalls_.load(); }
  // Every byte handed out, counted as often as it was read.
  [[nodiscard]] std::uint64_t BytesDelivered() const { return bytesDelivered_.load(); }

 private:
  struct Failure {
    std::uint64_t offset;
    int code;
  };
  struct Cut {
    int endTest;
    std::uint64_t size;
  };

  std::vector<unsigned char> bytes_;
  Kind kind_;
  std::uint64_t streamPosition_ = 0;
  std::optional<std::uint64_t> shrinkAfter_;
  std::optional<Failure> failure_;
  std::vector<unsigned char> growth_;
  std::optional<Cut> cut_;
  int endTests_ = 0;
  // Files are read from several threads at once.
  std::atomic<int> readCalls_ = 0;
  std::atomic<std::uint64_t> bytesDelivered_ = 0;
};
