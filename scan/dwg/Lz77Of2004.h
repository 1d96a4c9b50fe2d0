// The LZ77 variant of the 2004 drawing format, in which its page map, its section map and most of
// its sections are compressed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace dwg {

// Decompresses `compressed` into at most `most` bytes; the stream ends at its end mark (opcode
// 0x11) or where the bytes end. Raises EDamagedDrawing, with `at` (the file offset of the
// compressed bytes) as its place, for an unknown opcode, a copy from before the output's start,
// a length that runs past the input, or output past `most`.
std::vector<unsigned char> DecompressLz77Of2004(std::span<const unsigned char> compressed,
                                                std::size_t most, std::uint64_t at);

}  // namespace dwg
