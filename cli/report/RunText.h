// The human lines about a run as a whole: the progress line and the summary.
#pragma once

#include <cstdint>
#include <string>

#include "cli/run/RunTotals.h"

// "1.5 MiB", "512 B": sizes as a person reads them.
std::string HumanBytes(double bytes);
// "vbascan: 1200 files, 3 with macros, 0 errors, 310.2 MiB/s" (no line end). The rate is of
// `bytesRead`, the bytes read so far, the files still being read included.
std::string ProgressText(const RunTotals& totals, std::uint64_t bytesRead, double elapsedSeconds);
// "vbascan: 1200 files, 2.3 GiB read, 3 with macros, 0 errors, 1 skipped, 7.51 s" plus a newline.
std::string SummaryText(const RunTotals& totals, double elapsedSeconds);
