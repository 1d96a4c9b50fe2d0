// Counts the bytes a run reads as they come, for the progress line, and lets the run stop scans
// that are still reading.
#pragma once

#include <atomic>
#include <cstdint>

#include "scan/EInOutError.h"
#include "scan/os/ByteSource.h"

// Shared by every scan of a run; any thread may use it.
class ReadMeter {
 public:
  void Add(std::uint64_t bytes) { bytesRead_.fetch_add(bytes, std::memory_order_relaxed); }
  [[nodiscard]] std::uint64_t BytesRead() const {
    return bytesRead_.load(std::memory_order_relaxed);
  }
  // From now on every read of a metered source raises ScanStopped.
  void RequestStop() { stopRequested_.store(true, std::memory_order_relaxed); }
  [[nodiscard]] bool StopRequested() const {
    return stopRequested_.load(std::memory_order_relaxed);
  }

 private:
  std::atomic<std::uint64_t> bytesRead_{0};
  std::atomic<bool> stopRequested_{false};
};

// Raised by a read after the run asked to stop; the scan it ends has no result. It is an
// EInOutError so that the engine passes it on as it passes on any failed read.
class ScanStopped : public EInOutError {
 public:
  ScanStopped();
};

// A source that counts what each read of `inner` delivers into the meter, and refuses to read
// once the meter asks to stop. A read that has begun is not cut short.
class MeteredSource final : public os::ByteSource {
 public:
  MeteredSource(os::ByteSource& inner, ReadMeter& meter) : inner_(inner), meter_(meter) {}

  std::optional<std::uint64_t> CurrentSize() override { return inner_.CurrentSize(); }
  std::size_t ReadAt(std::uint64_t offset, std::span<unsigned char> into) override;

 private:
  os::ByteSource& inner_;
  ReadMeter& meter_;
};
