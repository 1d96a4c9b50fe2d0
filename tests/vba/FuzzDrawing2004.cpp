// Fuzz target: reading a drawing's project section through its file header, page map and
// section map, and locating its project from there, on any bytes must end without a crash, a
// hang or a read outside the input; each page is read once, so the reader reads at most three
// times the input (its maps' compressed bytes and its pages).
#include <algorithm>
#include <cstdlib>
#include <span>

#include "scan/Marker.h"
#include "scan/dwg/DamagedDrawing.h"
#include "scan/dwg/Pages2004.h"
#include "tests/support/MemorySource.h"
#include "vba/locate/LocateProject.h"

namespace {

constexpr std::uint64_t MostSection = std::uint64_t{1} << 20U;

void ReadSection(std::span<const unsigned char> input) {
  MemorySource file(input, MemorySource::Kind::File);
  try {
    const auto section = dwg::ReadSection2004(file, "AcDb:VBAProject", MostSection);
    if (section) {
      if (section->data.size() > MostSection) {
        std::abort();
      }
      for (const dwg::Section2004::Piece& piece : section->pieces) {
        if (piece.start + piece.length > section->data.size() ||
            (piece.stored && piece.fileOffset + piece.length > input.size())) {
          std::abort();
        }
      }
    }
  } catch (const dwg::EDamagedDrawing&) {
  }
  if (file.BytesDelivered() > 3 * input.size() + 256) {
    std::abort();
  }
}

void Locate(std::span<const unsigned char> input) {
  const ProjectMarker marker;
  const auto at = std::search(input.begin(), input.end(), marker.begin(), marker.end());
  const std::uint64_t offset =
      at == input.end() ? input.size() / 2 : static_cast<std::uint64_t>(at - input.begin());
  MemorySource file(input, MemorySource::Kind::File);
  vba::FileBytes bytes(file);
  const vba::FoundProject found = vba::LocateProject(
      bytes, {.offset = offset, .drawingVersion = "AC1018", .projectSectionAddress = 0});
  if (found.project.problem.has_value() == found.project.problems.empty()) {
    std::abort();
  }
  if (found.offset && (*found.offset >= input.size() || found.orphaned != true)) {
    std::abort();
  }
  if (file.BytesDelivered() >
      3 * input.size() + 256 + vba::FindingReadLimit(input.size()) + vba::ProjectReadLimit) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const unsigned char> input(data, size);
  ReadSection(input);
  Locate(input);
  return 0;
}
