// Fuzz target: every search implementation and the block-wise scan must agree with the plain
// byte-at-a-time scan on any bytes and any block size; an encrypted drawing without the marker, and
// an Office zip or compound file that cannot be looked into, are the failures a scan of bytes in
// memory may raise.
#include <algorithm>
#include <cstdlib>

#include "scan/DrawingHeader.h"
#include "scan/EInOutError.h"
#include "scan/MarkerSearch.h"
#include "scan/ScanDrawing.h"
#include "scan/office/CompoundFormat.h"
#include "scan/office/ZipFormat.h"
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
  // An Office file's reader may find a project the bytes hide, or fail to look into the file.
  const auto first = bytes.first(std::min(bytes.size(), DrawingHeaderSize));
  const bool office =
      !expected && (office::StartsAsZip(first) || office::StartsAsCompoundFile(first));
  for (const auto kind : {MemorySource::Kind::File, MemorySource::Kind::Stream}) {
    MemorySource source(bytes, kind);
    MarkerScanner scanner(blockSize, stripes);
    try {
      const ScanReport report = scanner.ScanSource(source);
      if (mayBeEncrypted || report.markerOffset != expected || (report.hidden && !office)) {
        std::abort();
      }
    } catch (const EInOutError& error) {
      const int code = error.ErrorCode();
      const bool officeError = code == FileEncrypted || code == FileTooLarge || code == FileCorrupt;
      if (!(mayBeEncrypted && code == FileEncrypted) && !(office && officeError)) {
        std::abort();
      }
    }
  }
  return 0;
}
