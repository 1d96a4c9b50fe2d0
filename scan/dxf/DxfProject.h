// Drawings saved as DXF, ASCII or binary: the project is the data of the VBA_PROJECT object in the
// OBJECTS section, group 100 AcDbVbaProject, then 90 its byte count, then 310 groups that hold the
// bytes: hexadecimal text in ASCII DXF, raw chunks in binary DXF. Lines and chunks of at most 127
// bytes cut the project, so the marker is seldom whole in the file's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "scan/hidden/HiddenProject.h"
#include "scan/os/ByteSource.h"

// The first 22 bytes of a binary DXF file.
inline constexpr std::string_view BinaryDxfSentinel{"AutoCAD Binary DXF\r\n\x1a\0", 22};

// Whether `firstBytes` begin as a binary DXF file does: with its sentinel.
bool IsBinaryDxf(std::span<const unsigned char> firstBytes);
// Whether `firstBytes` begin as an ASCII DXF file does: with the group 0 SECTION, its code padded
// with spaces or tabs on either side, its lines ended by LF or CR LF.
bool IsAsciiDxf(std::span<const unsigned char> firstBytes);

// The first VBA_PROJECT object of `file` whose bytes hold the marker, decoded; none when no object
// holds it. What is damaged in that object (a line that is not hexadecimal, a count that the bytes
// do not match, an object cut short by the file's end) is among its problems. Raises
// InvalidNumericInput where no object holds the marker but one could not be decoded whole, since
// its bytes were not seen; EInOutError where reading fails.
std::optional<HiddenProject> FindDxfProject(os::ByteSource& file, std::uint64_t size,
                                            std::span<const unsigned char> firstBytes);

// The same, reading the file in blocks of `blockSize` bytes (at least 1) instead of DxfBlockSize,
// a file of 8 blocks or more in `stripes` stripes on as many threads instead of the scan's
// default: tests and the fuzz target give tiny blocks, so that every boundary is crossed.
inline constexpr std::size_t DxfBlockSize = std::size_t{256} << 10U;
std::optional<HiddenProject> FindDxfProjectInBlocks(os::ByteSource& file, std::uint64_t size,
                                                    std::span<const unsigned char> firstBytes,
                                                    std::size_t blockSize, unsigned stripes);

extern const HiddenFormat DxfFormat;
