// Fuzz target: the DXF reader on any bytes never crashes, gives a marker that is in the bytes it
// decoded, and gives the same answer in blocks of any size and through the scan's watch of its
// reads as by its own look; the one failure it may raise is that of bytes it could not decode.
#include <cstdlib>
#include <optional>
#include <string>

#include "scan/DrawingHeader.h"
#include "scan/EInOutError.h"
#include "scan/Marker.h"
#include "scan/MarkerSearch.h"
#include "scan/ScanDrawing.h"
#include "scan/dxf/DxfProject.h"
#include "tests/support/MemorySource.h"

namespace {

// The reader's answer, or the code of the failure it raised.
struct Answer {
  std::optional<HiddenProject> project;
  int failure = 0;
};

bool operator==(const Answer& left, const Answer& right) {
  if (left.failure != right.failure || left.project.has_value() != right.project.has_value()) {
    return false;
  }
  return !left.project || (left.project->bytes == right.project->bytes &&
                           left.project->markerOffset == right.project->markerOffset &&
                           left.project->storedAt == right.project->storedAt &&
                           left.project->problems == right.project->problems &&
                           left.project->container == right.project->container);
}

template <typename Look>
Answer Asked(Look look) {
  Answer answer;
  try {
    answer.project = look();
  } catch (const EInOutError& error) {
    if (error.ErrorCode() != InvalidNumericInput) {
      std::abort();  // the bytes are in memory: no read fails
    }
    answer.failure = error.ErrorCode();
  }
  return answer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  // The first byte chooses the block size; the rest is the file.
  const std::size_t blockSize = 1 + data[0] % 64;
  const std::span<const unsigned char> file(data + 1, size - 1);
  const std::span<const unsigned char> firstBytes =
      file.first(std::min(file.size(), DrawingHeaderSize));
  MemorySource source(file, MemorySource::Kind::File);

  const Answer inBlocks =
      Asked([&] { return FindDxfProjectInBlocks(source, file.size(), firstBytes, blockSize); });
  if (inBlocks.project) {
    const HiddenProject& project = *inBlocks.project;
    if (project.bytes.size() < project.markerOffset + VbaProjectMarker.size() ||
        FindMarker(project.bytes, project.markerOffset) != project.markerOffset) {
      std::abort();
    }
  }
  const Answer whole =
      Asked([&] { return FindDxfProjectInBlocks(source, file.size(), firstBytes, DxfBlockSize); });
  if (!(whole == inBlocks)) {
    std::abort();
  }

  // Through the scan, whose reads the reader's watch sees: where the file's own bytes hold no
  // marker and it begins as a DXF drawing, the same project.
  if (!IsAsciiDxf(firstBytes) && !IsBinaryDxf(firstBytes)) {
    return 0;
  }
  MarkerScanner scanner(std::max<std::size_t>(blockSize, DrawingHeaderSize), 1 + data[0] % 3);
  bool rawMarker = false;
  const Answer scanned = Asked([&] {
    ScanReport report = scanner.ScanSource(source);
    rawMarker = report.markerOffset.has_value();  // then the reader is not asked
    return std::move(report.hidden);
  });
  if (!rawMarker && !(scanned == whole)) {
    std::abort();
  }
  return 0;
}
