// Scans a file in stripes: several threads each read every n-th block with positional reads and
// search it on the core that read it, so that the scan keeps pace with reading even where reading
// and searching one after the other on one core could not.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "AlignedBlock.h"
#include "DrawingHeader.h"
#include "os/ByteSource.h"

// Scans the first `size` bytes of `file` in blocks of `blockSize`, one thread per buffer in
// `buffers` (each at least blockSize + 20 bytes, so that a marker that starts in a block is read
// whole with it), and returns the offset of the first marker, if any. The answer is the one a
// front-to-back scan gives: the first marker, or the first failure before it (raised as
// EInOutError, with `failedAt` set to the offset of the byte that could not be read: every byte
// before it was scanned); later blocks may have been read meanwhile. `firstBytes` keeps the first
// block's bytes as it is read, before any other thread starts.
std::optional<std::uint64_t> ScanStriped(os::ByteSource& file, std::uint64_t size,
                                         std::size_t blockSize,
                                         std::span<const AlignedBlock> buffers,
                                         FirstBytes& firstBytes, std::uint64_t& failedAt);
