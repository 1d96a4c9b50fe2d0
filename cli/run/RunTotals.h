// The running count of a scan, and the exit status it leads to.
#pragma once

#include <cstdint>
#include <optional>

#include "cli/report/FileResult.h"

// Exit status for a command line that cannot be run (unknown option, no path).
inline constexpr int UsageExitStatus = 64;
// Exit status when the run itself breaks down (out of memory, no thread could be started).
inline constexpr int FailureExitStatus = 2;

struct RunTotals {
  std::uint64_t files = 0;  // every result: scanned, failed or skipped
  std::uint64_t withMacros = 0;
  std::uint64_t clean = 0;
  std::uint64_t errors = 0;
  std::uint64_t skipped = 0;
  std::uint64_t bytesRead = 0;
  bool outputFailed = false;  // standard output could not be written (other than a closed pipe)
  bool noneSelected = false;  // --ext/--glob left out every entry the walks met
  bool otherFailed = false;   // the run failed outside any file: --state could not be written
  std::optional<vba::Level> failOn;  // --fail-on: the level that counts in atFailLevel
  std::uint64_t atFailLevel = 0;     // projects of the level failOn or above
  std::uint64_t extractFailed = 0;   // projects --extract could not write whole

  void Count(const FileResult& result);
};

// Bit 1: the marker was found in at least one file. Bit 2: at least one file could not be
// scanned or was skipped, or the results or the state could not be written, or a selection took
// no file.
// Bit 4: with --fail-on, a project of that level or above was found. None hides another.
int ExitStatus(const RunTotals& totals);
