// The Reed-Solomon coding of the 2007 drawing format's pages, read without correcting anything:
// a coded page holds codewords of 255 bytes, each of some data bytes and parity, interleaved so
// that byte j of codeword i lies at i + j * (the number of codewords).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The bytes of a codeword, and the data bytes in one: of a data page, and of a system page (the
// file header, the page map, the section map).
inline constexpr std::size_t CodewordSize2007 = 255;
inline constexpr std::size_t DataPageCodewordData2007 = 251;
inline constexpr std::size_t SystemPageCodewordData2007 = 239;

// How many codewords hold `dataSize` bytes, which are first padded to a multiple of 8; none when
// the count does not fit.
std::optional<std::uint64_t> Codewords2007(std::uint64_t dataSize, std::size_t dataPerCodeword);

// The data bytes of `codewords` interleaved codewords, in order, the parity left out; empty when
// `coded` is too short to hold them.
std::vector<unsigned char> Deinterleave2007(std::span<const unsigned char> coded,
                                            std::size_t codewords, std::size_t dataPerCodeword);
