// The fixed places of a compound file's layout, shared by its reader and by what locates one
// inside another file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vba::cfb {

inline constexpr std::array<unsigned char, 8> Signature = {0xD0, 0xCF, 0x11, 0xE0,
                                                           0xA1, 0xB1, 0x1A, 0xE1};
inline constexpr std::size_t HeaderSize = 512;
// A directory entry's size; entries lie on this grid from the start of the file.
inline constexpr std::size_t EntrySize = 128;
inline constexpr std::size_t SectorShiftAt = 0x1E;
inline constexpr std::size_t FatSectorsAt = 0x2C;
inline constexpr std::size_t FirstDifatSectorAt = 0x44;
inline constexpr std::size_t DifatSectorsAt = 0x48;
inline constexpr std::size_t HeaderDifatAt = 0x4C;
inline constexpr std::size_t HeaderDifatEntries = 109;
// Sector numbers above this one are markers (free, end of chain, FAT or DIFAT sector).
inline constexpr std::uint32_t LastSectorNumber = 0xFFFFFFF9;
inline constexpr std::uint32_t EndOfChain = 0xFFFFFFFE;
inline constexpr std::uint32_t FreeSector = 0xFFFFFFFF;

}  // namespace vba::cfb
