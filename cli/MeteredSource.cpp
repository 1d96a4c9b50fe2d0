// Reads through the meter of a run: counted, and refused once the run stops.
#include "cli/MeteredSource.h"

#include "scan/os/SystemCodes.h"

ScanStopped::ScanStopped() : EInOutError(os::CancelledCode()) {}

std::size_t MeteredSource::ReadAt(std::uint64_t offset, std::span<unsigned char> into) {
  if (meter_.StopRequested()) {
    throw ScanStopped();
  }
  const std::size_t count = inner_.ReadAt(offset, into);
  meter_.Add(count);
  return count;
}
