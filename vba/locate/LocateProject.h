// Locating a VBA project in a scanned file from the place of its marker, and reading it. The one
// entry point for every container a project is found in: a drawing's project section assembled
// from its pages (the 2004 format and those that keep its layout, read in scan/dwg), else a
// compound file whose directory names the marker's entry, or any later copy of it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vba/VbaProject.h"
#include "vba/locate/ProjectBytes.h"

namespace vba {

// Where the scan found a project's marker.
struct MarkerPlace {
  std::uint64_t offset = 0;  // the marker's first byte in the scanned file
  // The drawing's version ("AC1015") when the file is a drawing; it makes the problem more
  // precise where no compound file is found.
  std::optional<std::string> drawingVersion{};
  // From the 2004 format on: the header's field at 0x24, the project section's address; 0 when
  // the header announces no project.
  std::optional<std::uint32_t> projectSectionAddress{};
};

struct FoundProject {
  // Where the compound file begins in the scanned file; none when none was found.
  std::optional<std::uint64_t> offset;
  // How many bytes from `offset` the compound file spans, as its FAT marks its sectors in use (at
  // most ProjectReadLimit): the bytes the project was read from.
  std::uint64_t size = 0;
  // Where the compound file was assembled from a drawing's pages (its bytes do not lie in one run
  // in the file): those bytes, `size` of them; else none.
  std::shared_ptr<const std::vector<unsigned char>> assembled;
  // What could be read; its problems say why not all, or why nothing was found.
  Project project;
  // A project found in a drawing whose header announces no project section (0 at 0x24): the
  // program that wrote the drawing does not load it, so its code cannot run. None where nothing
  // was found or the format has no such field.
  std::optional<bool> orphaned{};
};

// The most bytes that finding a project reads in all, over every candidate compound file and
// every copy of the marker, for a file of `size` bytes (none for a stream): the file's size and
// 64 MiB; the view that passes the bound is the last, so at most the size and 128 MiB are read.
std::uint64_t FindingReadLimit(std::optional<std::uint64_t> size);

// In a file (not a stream) of a drawing of the 2004 format, 2010, 2013 or 2018, reads the project
// from the section AcDb:VBAProject, assembled from its pages through the page map; where the pages
// or maps are damaged, says so and goes on as for any file. Otherwise looks for the compound file
// whose directory holds the entry named by the marker, among the ProjectReadLimit bytes before
// it, and reads its project (at most ProjectReadLimit bytes of it); a compound file whose
// directory holds a _VBA_PROJECT stream elsewhere (the marker is a stale copy in a free sector)
// gives that project. Where none does, every later copy of the marker is tried alike, in a
// stream only within ProjectReadLimit bytes after the first. Each candidate compound file is
// parsed once, and all of it reads no more than FindingReadLimit. Never raises for what the bytes
// hold; raises EInOutError where reading them fails, std::bad_alloc where there is no memory.
FoundProject LocateProject(ProjectBytes& bytes, const MarkerPlace& marker);

// The bytes of the compound file of a project found in `bytes`, as stored: `found.size` bytes
// from `found.offset` (fewer where the source ends first), or those assembled from a drawing's
// pages; none for a project not found. Valid
// until the next view of `bytes`. Raises EInOutError.
std::span<const unsigned char> CompoundFileBytes(ProjectBytes& bytes, const FoundProject& found);

}  // namespace vba
