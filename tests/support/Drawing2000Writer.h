// Writes drawings of the 2000 format (AC1015) for tests: the file header with its section
// locators, the header variables and classes sections between their sentinels, the objects
// (the named object dictionary, whose ACAD_VBA entry owns a VBA_PROJECT object holding the
// project's bytes) as bit-coded records, and the object map. The project's data begins after the
// object's bit-coded fields, so it lies at whatever bit those leave it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Drawing2000Layout {
  std::string version = "AC1015";
  // The VBA_PROJECT object's data, a compound file in a real drawing; none: no such object.
  std::vector<unsigned char> project{};
  // Extended data entries on the VBA_PROJECT object: each moves its data on by 2 bits (mod 8).
  unsigned extendedDataEntries = 0;
  // Single bits after the object's reactors and before its data. The documented objects of the
  // 2000 format have none, so their data starts at an even bit; the search covers odd bits too
  // (as one flag bit would cause, the kind the 2004 format's objects carry), and these test it.
  unsigned flagBits = 0;
  // Bytes of other drawing data (entities, as far as the reader is concerned) before the objects.
  std::size_t entityBytes = 256;
};

// The layout whose project's data begins at bit `offset` (0 to 7) of a byte.
Drawing2000Layout LayoutAtBit(unsigned offset, std::vector<unsigned char> project);

struct WrittenDrawing2000 {
  std::vector<unsigned char> bytes;
  // The bit of the file at which the project's data begins (bit 0 the high bit of byte 0).
  std::uint64_t projectBit = 0;
  std::uint64_t projectObjectAt = 0;  // where the VBA_PROJECT object's record starts
  [[nodiscard]] unsigned Shift() const { return static_cast<unsigned>(projectBit % 8); }
  [[nodiscard]] std::uint64_t ProjectByte() const { return projectBit / 8; }
};

WrittenDrawing2000 WriteDrawing2000(const Drawing2000Layout& layout);
