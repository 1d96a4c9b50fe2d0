// Locating a VBA project in a scanned file from the place of its marker, and reading it. The one
// entry point for every container a project is found in: today a compound file whose directory
// names the marker's entry; the drawing containers whose objects hold a project (read in dwg/)
// plug in here too.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "vba/VbaProject.h"
#include "vba/locate/ProjectBytes.h"

namespace vba {

// Where the scan found a project's marker.
struct MarkerPlace {
  std::uint64_t offset = 0;  // the marker's first byte in the scanned file
  // The drawing's version ("AC1015") when the file is a drawing; it makes the problem more
  // precise where no compound file is found.
  std::optional<std::string> drawingVersion{};
};

struct FoundProject {
  // Where the compound file begins in the scanned file; none when none was found.
  std::optional<std::uint64_t> offset;
  // How many bytes from `offset` the compound file spans, as its FAT marks its sectors in use (at
  // most ProjectReadLimit): the bytes the project was read from.
  std::uint64_t size = 0;
  // What could be read; its problems say why not all, or why nothing was found.
  Project project;
};

// Looks for the compound file whose directory holds the entry named by the marker, among the
// ProjectReadLimit bytes before it, and reads its project (at most ProjectReadLimit bytes of it).
// Each candidate compound file is parsed once. Never raises for what the bytes hold; raises
// EInOutError where reading them fails, std::bad_alloc where there is no memory for them.
FoundProject LocateProject(ProjectBytes& bytes, const MarkerPlace& marker);

// The bytes of the compound file of a project found in `bytes`, as stored: `found.size` bytes
// from `found.offset` (fewer where the source ends first); none for a project not found. Valid
// until the next view of `bytes`. Raises EInOutError.
std::span<const unsigned char> CompoundFileBytes(ProjectBytes& bytes, const FoundProject& found);

}  // namespace vba
