// Office files in compound form: those encrypted with a password, whose content cannot be seen
// (EncryptionInfo and EncryptedPackage streams, a .doc whose FIB says encrypted, an .xls with a
// FILEPASS record, a .ppt with an EncryptedSummary stream), and PowerPoint 97-2003 files, which
// keep the project zlib-compressed in the "PowerPoint Document" stream.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "scan/hidden/HiddenProject.h"

namespace office {

// Whether the first bytes are a compound file's signature.
bool StartsAsCompoundFile(std::span<const unsigned char> firstBytes);

// The project that the compound file `file` of `size` bytes hides: PowerPoint's; none where it
// hides none. Raises FileEncrypted for an encrypted Office file, FileCorrupt where its directory
// or PowerPoint's records cannot be read, FileTooLarge where the project inflates past
// HiddenBytesLimit.
std::optional<HiddenProject> FindInCompoundFile(os::ByteSource& file, std::uint64_t size);

}  // namespace office

extern const HiddenFormat OfficeCompoundFormat;
