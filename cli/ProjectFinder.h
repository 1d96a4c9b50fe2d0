// Finds the compound file that holds a VBA project from the place of its marker, and reads the
// project out of it. The marker is the name of the _VBA_PROJECT stream in the directory of that
// compound file, so the file's signature lies before it on the grid of directory entries.
#pragma once

#include <cstdint>
#include <optional>

#include "cli/ProjectBytes.h"
#include "vba/VbaProject.h"

struct FoundProject {
  // Where the compound file begins in the scanned file; none when none was found.
  std::optional<std::uint64_t> offset;
  // What could be read; its problem says why not all, or why nothing was found.
  vba::Project project;
};

// Looks for the compound file whose directory holds the entry named by the marker at
// `markerOffset`, among the ProjectReadLimit bytes before it, and reads its project (at most
// ProjectReadLimit bytes of it). `drawingVersion` ("AC1015"), when the file is a drawing, makes
// the problem more precise where no compound file is found. Never raises for what the bytes
// hold; raises EInOutError where reading them fails.
FoundProject FindProject(ProjectBytes& bytes, std::uint64_t markerOffset,
                         const std::optional<std::string>& drawingVersion);
