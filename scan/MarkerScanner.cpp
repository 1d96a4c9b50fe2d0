// The scan: fetches blocks from a source until the marker is complete or the source ends.
#include <algorithm>

#include "Marker.h"
#include "MarkerSearch.h"
#include "ScanDrawing.h"

MarkerScanner::MarkerScanner(std::size_t blockSize) : block_(std::max<std::size_t>(blockSize, 1)) {}

ScanReport MarkerScanner::ScanSource(os::ByteSource& source) {
  ScanReport report;
  MarkerMatcher matcher;
  for (;;) {
    // The end test comes before every read, so an empty file is never read.
    report.size = source.CurrentSize();
    if (report.size && report.bytesRead >= *report.size) {
      break;
    }
    std::size_t wanted = block_.size();
    if (report.size) {
      wanted = static_cast<std::size_t>(
          std::min<std::uint64_t>(wanted, *report.size - report.bytesRead));
    }
    const std::size_t got = source.Read(std::span(block_.data(), wanted));
    if (report.size && got < wanted) {
      throw EInOutError(ReadBeyondEndOfFile);  // the file shrank under the scan
    }
    if (got == 0) {
      break;  // the stream has ended
    }
    const std::uint64_t blockStart = report.bytesRead;
    report.bytesRead += got;
    if (const auto markerEnd = matcher.Feed(std::span(block_.data(), got))) {
      report.outcome = ScanOutcome::MarkerFound;
      report.markerOffset = blockStart + *markerEnd - VbaProjectMarker.size();
      break;
    }
  }
  return report;
}

ScanReport MarkerScanner::ScanPath(const std::string& path) {
  const auto file = os::OpenReadOnly(path);
  return ScanSource(*file);
}

ScanReport MarkerScanner::ScanStandardInput() {
  const auto input = os::StandardInput();
  return ScanSource(*input);
}

ScanOutcome ScanDrawing(const std::string& path) {
  MarkerScanner scanner;
  return scanner.ScanPath(path).outcome;
}
