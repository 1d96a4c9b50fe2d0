// Fuzz target: the 2007 drawing reader on any bytes, read as a drawing of that format, must end
// without a crash, a hang or a read outside the input, and decode no more than the limit.
#include <algorithm>
#include <cstdlib>
#include <span>
#include <vector>

#include "scan/MarkerSearch.h"
#include "scan/dwg/Drawing2007.h"
#include "tests/support/MemorySource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The version and the five zero bytes that make the reader take the bytes for a 2007 drawing.
  constexpr unsigned char Version[] = {'A', 'C', '1', '0', '2', '1', 0, 0, 0, 0, 0};
  std::vector<unsigned char> bytes(data, data + size);
  if (bytes.size() < sizeof Version) {
    bytes.resize(sizeof Version);
  }
  std::copy(std::begin(Version), std::end(Version), bytes.begin());
  MemorySource file(bytes, MemorySource::Kind::File);
  const std::span<const unsigned char> firstBytes =
      std::span(bytes).first(std::min<std::size_t>(bytes.size(), 0x28));
  const auto project = Find2007Project(file, bytes.size(), firstBytes);
  if (project) {
    if (project->bytes.size() > HiddenBytesLimit || project->markerOffset > project->bytes.size()) {
      std::abort();
    }
    // Found whole, the marker is where the project says.
    if (project->problems.empty() &&
        FindMarker(project->bytes) != static_cast<std::size_t>(project->markerOffset)) {
      std::abort();
    }
  }
  return 0;
}
