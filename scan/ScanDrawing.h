// What the engine offers: whether a file, or any stream of bytes, holds the VBA project marker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "AlignedBlock.h"
#include "DrawingHeader.h"
#include "EInOutError.h"
#include "ScanOutcome.h"
#include "hidden/HiddenProject.h"
#include "os/ByteSource.h"

// Reads the file named by `path` once from its first byte, read-only and sharing it with other
// readers and writers, and tells whether the marker occurs in it: in its bytes, or where no marker
// is there, in what a format that hides it stores (scan/hidden/). Raises EInOutError, also
// FileEncrypted for a drawing of the 2004 format or later whose data is encrypted and in which
// the marker was not found: there "no marker" would be a claim the scan cannot make.
ScanOutcome ScanDrawing(const std::string& path);

// The full account of one scan, for callers that report more than the verdict.
struct ScanReport {
  ScanOutcome outcome = ScanOutcome::MarkerAbsent;
  // The offset of the marker's first byte, when the file's own bytes hold it.
  std::optional<std::uint64_t> markerOffset;
  // How far the scan read into the source, from its first byte, to decide: the offset just past
  // the marker's last byte when found, else every byte up to the end (the size at the last end
  // test, or all of a stream). Every byte before it was read and searched; bytes fetched past it
  // (the rest of a block, blocks that other stripes read ahead) do not count, so the figure is
  // the same for any block size and any number of stripes.
  std::uint64_t bytesRead = 0;
  std::optional<std::uint64_t> size;  // the size at the last end test; none for a stream
  // The file header, when the source begins as a drawing does; of the first block's bytes, so it
  // may lack the later fields where the marker ended the scan before them.
  std::optional<DrawingHeader> drawing;
  // Where the file's bytes hold no marker but a format stores a project hidden from the scan: the
  // project decoded. The outcome is then MarkerFound.
  std::optional<HiddenProject> hidden;
};

// How far a scan had come when it failed: every byte before `bytesRead` was read and searched, and
// `size` is the size at the last end test (none for a stream, or before the first end test).
// `drawing` is the header of an encrypted drawing, the failure's reason.
struct ScanProgress {
  std::uint64_t bytesRead = 0;
  std::optional<std::uint64_t> size;
  std::optional<DrawingHeader> drawing;
};

// A scanner owns its buffers, so one scanner can scan many files without allocating again. One
// scanner serves one thread at a time. A large file is scanned in stripes on several threads, each
// reading and searching its own blocks, so that the scan keeps pace with reading the file.
class MarkerScanner {
 public:
  static constexpr std::size_t DefaultBlockSize = std::size_t{256} * 1024;
  // Files of at least this many blocks are scanned in stripes.
  static constexpr std::uint64_t StripedMinimumBlocks = 8;
  // One stripe for each core, at most 4: more do not read faster.
  static unsigned DefaultStripes();

  explicit MarkerScanner(std::size_t blockSize = DefaultBlockSize,
                         unsigned stripes = DefaultStripes());

  // Opens and scans the file at `path` (see ScanDrawing). Raises EInOutError.
  ScanReport ScanPath(const std::string& path);
  // Scans the bytes of the process's standard input until it ends. Raises EInOutError.
  ScanReport ScanStandardInput();
  // Scans any source of bytes; the seam for tests and for callers that open files themselves.
  ScanReport ScanSource(os::ByteSource& source);
  // The same; when it raises, `reached` tells how far the scan had come, for callers that report
  // the bytes read up to a failure.
  ScanReport ScanSource(os::ByteSource& source, ScanProgress& reached);

 private:
  std::span<const AlignedBlock> Buffers(std::size_t count);

  std::size_t blockSize_;
  unsigned stripes_;
  std::vector<AlignedBlock> buffers_;
};
