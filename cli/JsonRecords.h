// The JSON Lines records of --json: one per file, one summary at the end.
#pragma once

#include <string>

#include "cli/FileResult.h"
#include "cli/RunTotals.h"

// One line (newline included) describing a result. A path that is not valid UTF-8 is shown in
// "path" with U+FFFD for each maximal ill-formed sequence (Unicode's recommended practice: a cut
// multi-byte character is one) and kept exactly, in base64, in "path_base64".
std::string FileRecord(const FileResult& result);
// The closing line with the counts of the run.
std::string SummaryRecord(const RunTotals& totals, double elapsedSeconds, int exitStatus);
