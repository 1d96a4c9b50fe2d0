// The file header of a drawing of the 2004 format and of those that keep its layout (2010, 2013,
// 2018): its second part, at 0x80, encrypted with a fixed sequence, says where the page map is.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace dwg {

// The versions whose sections lie in pages as the 2004 format lays them out. The 2007 format
// (AC1021) stores its pages otherwise.
bool HasPagesOf2004(std::string_view version);

// Where the encrypted part of the header lies, its size, and where the first page begins.
inline constexpr std::uint64_t EncryptedHeaderAt = 0x80;
inline constexpr std::size_t EncryptedHeaderSize = 0x6C;
inline constexpr std::uint64_t FirstPageAt = 0x100;

// The sequence the encrypted header is XORed with: the bytes of a linear congruential generator
// seeded with 1 (x = x * 0x343FD + 0x269EC3, each byte bits 16 to 23 of x).
std::array<unsigned char, EncryptedHeaderSize> HeaderSequence2004();

struct FileHeader2004 {
  std::uint32_t pageMapId = 0;       // the page map's own page number
  std::uint64_t pageMapAddress = 0;  // its file offset (the header holds it less 0x100)
  std::uint32_t sectionMapId = 0;    // the page number of the section map
  std::uint32_t pageCount = 0;       // pages in the file, as the header counts them
};

// Decrypts and reads the header's encrypted part, the 0x6C bytes at 0x80. Raises EDamagedDrawing
// where they do not decrypt to the header's identifier ("AcFssFcAJMB").
FileHeader2004 ReadFileHeader2004(std::span<const unsigned char> encrypted);

}  // namespace dwg
