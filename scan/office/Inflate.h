// Inflating deflate data that a file stores, with zlib, to a bound: never more output than asked
// for, never more input than the stored length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "scan/os/ByteSource.h"

namespace office {

enum class Wrapping {
  Raw,   // deflate data alone, as a zip member holds it
  Zlib,  // with zlib's header and check, as PowerPoint's compressed storages hold it
};

struct Inflated {
  std::vector<unsigned char> bytes;  // at most the limit asked for
  bool ended = false;                // the deflate data ended, its check (if any) correct
  bool overLimit = false;            // more bytes would follow the limit
  bool damaged = false;              // the data is not deflate data, or it stops short
};

// Inflates the `storedSize` bytes at `offset` of `file` up to `limit` bytes of output; stops at
// the limit (overLimit, when a byte more would come). Raises EInOutError where reading fails.
Inflated Inflate(os::ByteSource& file, std::uint64_t offset, std::uint64_t storedSize,
                 std::size_t limit, Wrapping wrapping);

}  // namespace office
