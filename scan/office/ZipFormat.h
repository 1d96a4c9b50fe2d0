// Office files in zip form (.docm, .xlsm, .xlsb, .pptm and the rest): the project is a member, a
// compound file compressed with deflate, so its marker is not in the file's bytes. The reader
// inflates each member that starts as a compound file (or as a zip: an Office file embedded in
// another) and searches the marker in it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "scan/hidden/HiddenProject.h"

namespace office {

// The most bytes the members of one file inflate to in all, zips inside it included; a member
// inflates to HiddenBytesLimit at most.
inline constexpr std::uint64_t ZipInflatedTotalLimit = std::uint64_t{4} * HiddenBytesLimit;
// How deep zips inside zips are opened: the file's members, and theirs.
inline constexpr int ZipOpenedDepth = 2;

// Whether the first bytes are a zip's first local header (PK 03 04).
bool StartsAsZip(std::span<const unsigned char> firstBytes);

// The project in the zip `file` of `size` bytes; none when no member holds the marker and every
// member that could hold it was read. Raises FileEncrypted where an encrypted member could hold
// it, FileTooLarge where a member or all of them inflate past the limits, FileCorrupt where the
// archive or a member cannot be read; the problems met on the way travel with a project found.
std::optional<HiddenProject> FindInZip(os::ByteSource& file, std::uint64_t size);

}  // namespace office

extern const HiddenFormat ZipFormat;
