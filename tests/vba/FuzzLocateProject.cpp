// Fuzz target: locating a project from its marker's place, through a file read again and through
// what a stream kept, on any bytes must end without a crash, a hang or a read outside the input,
// and read no more than the limit.
#include <algorithm>
#include <cstdlib>
#include <span>
#include <vector>

#include "scan/Marker.h"
#include "tests/support/MemorySource.h"
#include "vba/locate/LocateProject.h"

namespace {

void Locate(vba::ProjectBytes& bytes, std::uint64_t markerOffset, std::uint64_t fileSize) {
  const vba::FoundProject found = vba::LocateProject(bytes, {.offset = markerOffset});
  if (found.project.modules.size() > vba::MaxModules) {
    std::abort();
  }
  // A problem is always told as the first of the problems.
  if (found.project.problem.has_value() == found.project.problems.empty()) {
    std::abort();
  }
  // A later copy of the marker may name a compound file that begins after the first.
  if (found.offset && *found.offset >= fileSize) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const unsigned char> input(data, size);
  // The places of the first markers, as the scan finds them, and one chosen by the last byte.
  std::vector<std::uint64_t> places;
  const ProjectMarker marker;
  for (auto at = input.begin(); places.size() < 4;) {
    at = std::search(at, input.end(), marker.begin(), marker.end());
    if (at == input.end()) {
      break;
    }
    places.push_back(static_cast<std::uint64_t>(at - input.begin()));
    ++at;
  }
  places.push_back(size == 0 ? 0 : 512 + 128 * std::uint64_t{data[size - 1]});
  for (const std::uint64_t place : places) {
    MemorySource file(input, MemorySource::Kind::File);
    vba::FileBytes fileBytes(file);
    Locate(fileBytes, place, size);
    // A stream is read to its end by the scan before its project is looked for.
    MemorySource stream(input, MemorySource::Kind::Stream);
    vba::StreamBytes kept(stream);
    std::vector<unsigned char> block(4096);
    while (kept.ReadAt(0, block) > 0) {
    }
    Locate(kept, place, size);
  }
  return 0;
}
