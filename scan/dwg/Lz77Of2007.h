// The LZ77 variant of the 2007 drawing format, which compresses its file header, page map,
// section map and data pages (a different one from the 2004 format's).
#pragma once

#include <cstddef>
#include <span>
#include <stdexcept>

// What makes compressed 2007 data undecodable; the message says where.
class EDamaged2007 : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Decompresses `compressed` into `into`, whose size is what the data must fill at most, and
// returns how many bytes it filled. Raises EDamaged2007 where an instruction reads past the
// compressed bytes, writes past `into`, or copies from before its start.
std::size_t Decompress2007(std::span<const unsigned char> compressed,
                           std::span<unsigned char> into);
