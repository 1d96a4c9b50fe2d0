// A compressor into MS-OVBA's compressed containers, for making test fixtures: greedy matches
// within each 4096-byte chunk, and a raw chunk where compression would not make a chunk smaller.
#pragma once

#include <span>
#include <vector>

// Raises std::logic_error for a last chunk of data that neither compresses into 4096 bytes nor
// fills a raw chunk (some 3600 bytes or more without repeats), which tests do not need.
std::vector<unsigned char> CompressContainer(std::span<const unsigned char> data);
