// Counts the bytes a run reads as they come, for the progress line, and lets the run stop scans
// that are still reading.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "scan/EInOutError.h"
#include "scan/os/ByteSource.h"

// Shared by every scan of a run; any thread may use it. Each thread adds to a counter of its own
// and the stop flag has a cache line to itself, so that the workers, which read once or twice a
// small file, do not pass one cache line between them for every file.
class ReadMeter {
 public:
  void Add(std::uint64_t bytes) {
    counters_[ThreadSlot()].bytes.fetch_add(bytes, std::memory_order_relaxed);
  }
  [[nodiscard]] std::uint64_t BytesRead() const;
  // From now on every read of a metered source raises ScanStopped.
  void RequestStop() { stopRequested_.store(true, std::memory_order_relaxed); }
  [[nodiscard]] bool StopRequested() const {
    return stopRequested_.load(std::memory_order_relaxed);
  }

 private:
  static constexpr std::size_t Slots = 64;
  static constexpr std::size_t CacheLine = 64;
  struct alignas(CacheLine) Counter {
    std::atomic<std::uint64_t> bytes{0};
  };
  // The calling thread's counter: threads take the slots in turn as they first add.
  static std::size_t ThreadSlot();

  std::array<Counter, Slots> counters_{};
  alignas(CacheLine) std::atomic<bool> stopRequested_{false};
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
  std::optional<os::FileStamp> Stamp() override { return inner_.Stamp(); }

 private:
  os::ByteSource& inner_;
  ReadMeter& meter_;
};
