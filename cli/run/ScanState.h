// --state FILE: the verdicts of a run kept with each file's stamp, so that a later run skips the
// files that did not change.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cli/report/FileResult.h"
#include "scan/os/ByteSource.h"

// What a run knew of a file it scanned.
struct KeptVerdict {
  os::FileStamp stamp;
  Verdict verdict = Verdict::Clean;  // Macros or Clean
  std::optional<std::uint64_t> markerOffset;
  std::optional<std::array<unsigned char, 32>> sha256;
};

class ScanState {
 public:
  // The state kept in the file `path`. A file that does not exist is an empty state; one that
  // cannot be read, is damaged, was written by another version or by another program is never
  // trusted: it is an empty state, and `warning` says why.
  static ScanState Load(const std::string& path, std::string& warning);

  // The verdict kept for `path`, if any. Safe from any thread while no Record runs.
  [[nodiscard]] const KeptVerdict* Find(const std::string& path) const;
  // Keeps a result for the next run: a scanned or cached file's verdict with the stamp it was
  // opened with. A file whose stamp is not older than the run's start by the file systems'
  // coarsest step is not kept: it may change again within the same stamp.
  void Record(const FileResult& result);
  // Writes what was recorded to `path`: into a new file beside it, renamed over it once whole, so
  // that a run that stops halfway leaves the old state as it was. Raises std::system_error.
  void Save(const std::string& path) const;

 private:
  std::unordered_map<std::string, KeptVerdict> kept_;
  std::vector<std::pair<std::string, KeptVerdict>> recorded_;
  std::int64_t runStarted_ = 0;  // nanoseconds since 1970, as the stamps
};
