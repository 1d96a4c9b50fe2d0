// MS-OVBA's decompression of a compressed container (the dir stream, each module's source).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vba {

struct Decompressed {
  std::vector<unsigned char> bytes;    // what was decompressed, up to the first fault
  std::optional<std::string> problem;  // the fault, if any
  bool limitReached = false;           // the fault is the cap, not the bytes
};

// Decompresses `container` into at most `cap` bytes. A container is a signature byte 01 and
// chunks, each of which expands to at most 4096 bytes; the output grows no further than `cap`,
// so a container that would expand without end stops there with a problem.
Decompressed Decompress(std::span<const unsigned char> container, std::size_t cap);

}  // namespace vba
