// Reads through the meter of a run: counted, and refused once the run stops.
#include "cli/run/MeteredSource.h"

#include <atomic>

#include "scan/os/SystemCodes.h"

std::size_t ReadMeter::ThreadSlot() {
  static std::atomic<std::size_t> nextSlot{0};
  thread_local const std::size_t slot = nextSlot.fetch_add(1, std::memory_order_relaxed) % Slots;
  return slot;
}

std::uint64_t ReadMeter::BytesRead() const {
  std::uint64_t total = 0;
  for (const Counter& counter : counters_) {
    total += counter.bytes.load(std::memory_order_relaxed);
  }
  return total;
}

ScanStopped::ScanStopped() : EInOutError(os::CancelledCode()) {}

std::size_t MeteredSource::ReadAt(std::uint64_t offset, std::span<unsigned char> into) {
  if (meter_.StopRequested()) {
    throw ScanStopped();
  }
  const std::size_t count = inner_.ReadAt(offset, into);
  meter_.Add(count);
  return count;
}
