// Fuzz target: the zip reader on any bytes, as a file, never crashes, never reads past the file's
// end, keeps to its bounds and raises only the errors of a zip it cannot look into; a project it
// finds holds the marker where it says.
#include <cstdlib>

#include "scan/EInOutError.h"
#include "scan/office/ZipFormat.h"
#include "tests/support/MemorySource.h"
#include "tests/support/ReferenceScan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const unsigned char> bytes(data, size);
  MemorySource file(bytes, MemorySource::Kind::File);
  try {
    const auto project = office::FindInZip(file, size);
    if (project && (project->bytes.size() > HiddenBytesLimit ||
                    ReferenceMarkerOffset(project->bytes) != project->markerOffset)) {
      std::abort();
    }
  } catch (const EInOutError& error) {
    const int code = error.ErrorCode();
    if (code != FileEncrypted && code != FileTooLarge && code != FileCorrupt) {
      std::abort();
    }
  }
  return 0;
}
