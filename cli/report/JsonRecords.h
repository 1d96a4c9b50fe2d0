// The JSON Lines records of --json: one per file, one summary at the end.
#pragma once

#include <string>

#include "cli/options/ScanOptions.h"
#include "cli/report/FileResult.h"
#include "cli/run/RunTotals.h"

// The keys a run's options add to every file record: "sha256" (--hash), "cached" (--state).
struct RecordKeys {
  bool sha256 = false;
  bool cached = false;
};

// One line (newline included) describing a result. A path that is not valid UTF-8 is shown in
// "path" with U+FFFD for each maximal ill-formed sequence (Unicode's recommended practice: a cut
// multi-byte character is one) and kept exactly, in base64, in "path_base64". With an
// inspection the record also has "drawing" and "project" (null where they do not apply), and
// with the source each module its "source". Every record has "mtime", and the keys `keys` asks.
std::string FileRecord(const FileResult& result, Inspection inspection = Inspection::None,
                       const RecordKeys& keys = {});
// The closing line with the counts of the run.
std::string SummaryRecord(const RunTotals& totals, double elapsedSeconds, int exitStatus);
