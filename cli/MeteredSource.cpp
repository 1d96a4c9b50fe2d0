#include "cli/MeteredSource.h"

#include <cerrno>

#include "scan/os/PosixErrors.h"

ScanStopped::ScanStopped() : EInOutError(os::ReadErrorCode(ECANCELED)) {}

std::size_t MeteredSource::ReadAt(std::uint64_t offset, std::span<unsigned char> into) {
  if (meter_.StopRequested()) {
    throw ScanStopped();
  }
  const std::size_t count = inner_.ReadAt(offset, into);
  meter_.Add(count);
  return count;
}
