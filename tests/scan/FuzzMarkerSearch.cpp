// Fuzz target: every search implementation and the block-wise scan must agree with the plain
// byte-at-a-time scan on any bytes and any block size. Only a file whose first bytes name a format
// that hides the marker may give a hidden project, and its decoded bytes must hold the marker where
// it says, unless its problems say why they could not be read; an encrypted drawing without the
// marker, and a file of such a format that cannot be looked into, are the failures a scan of bytes
// in memory may raise. The same bytes as a stream give what they give as a file.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "scan/DrawingHeader.h"
#include "scan/EInOutError.h"
#include "scan/Marker.h"
#include "scan/MarkerSearch.h"
#include "scan/ScanDrawing.h"
#include "scan/hidden/HiddenProject.h"
#include "tests/support/MemorySource.h"
#include "tests/support/ReferenceScan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  // The first byte chooses the block size, the stripes and the start; the rest are scanned.
  const std::size_t blockSize = 1 + data[0] % 64;
  const std::span<const unsigned char> bytes(data + 1, size - 1);
  const auto expected = ReferenceMarkerOffset(bytes);

  const std::size_t from = bytes.empty() ? 0 : data[0] % (bytes.size() + 1);
  auto expectedFrom = ReferenceMarkerOffset(bytes.subspan(from));
  for (const MarkerFinder& finder : AvailableMarkerFinders()) {
    const std::size_t found = finder.find(bytes, from);
    const bool agrees = expectedFrom ? found == *expectedFrom + from : found == NoMarker;
    if (!agrees) {
      std::abort();
    }
  }
  const unsigned stripes = 1 + data[0] / 64;
  const auto header = ReadDrawingHeader(bytes.first(std::min(bytes.size(), DrawingHeaderSize)));
  const bool mayBeEncrypted = !expected && header && header->DataEncrypted();
  // The reader of a format that hides the marker may find a project there, or fail to look in.
  const auto first = bytes.first(std::min(bytes.size(), DrawingHeaderSize));
  const bool hiding = !expected && std::ranges::any_of(HiddenFormats(), [&](const auto& format) {
    return format.recognises(first);
  });
  std::vector<std::string> answers;
  for (const auto kind : {MemorySource::Kind::File, MemorySource::Kind::Stream}) {
    MemorySource source(bytes, kind);
    MarkerScanner scanner(blockSize, stripes);
    try {
      const ScanReport report = scanner.ScanSource(source);
      answers.push_back(report.hidden ? "hidden in " + report.hidden->container + " at " +
                                            std::to_string(report.hidden->storedAt)
                        : report.markerOffset ? "marker " + std::to_string(*report.markerOffset)
                                              : "clean");
      if (mayBeEncrypted || report.markerOffset != expected || (report.hidden && !hiding)) {
        std::abort();
      }
      if (report.hidden) {
        const std::vector<unsigned char>& decoded = report.hidden->bytes;
        const std::uint64_t at = report.hidden->markerOffset;
        // Without the marker there, only a container that names a project it could not read.
        const bool holdsMarker = at <= decoded.size() &&
                                 decoded.size() - at >= VbaProjectMarker.size() &&
                                 std::equal(VbaProjectMarker.begin(), VbaProjectMarker.end(),
                                            decoded.begin() + static_cast<std::ptrdiff_t>(at));
        if (!holdsMarker && report.hidden->problems.empty()) {
          std::abort();
        }
      }
    } catch (const EInOutError& error) {
      const int code = error.ErrorCode();
      const bool formatError = code == FileEncrypted || code == FileTooLarge ||
                               code == FileCorrupt || code == InvalidNumericInput;
      if (!(mayBeEncrypted && code == FileEncrypted) && !(hiding && formatError)) {
        std::abort();
      }
      answers.push_back("error " + std::to_string(code));
    }
  }
  if (answers[0] != answers[1]) {
    std::abort();
  }
  return 0;
}
