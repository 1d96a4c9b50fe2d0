// One unit of work for a scanning thread, and how it is carried out.
#pragma once

#include <optional>

#include "cli/FileResult.h"

class MarkerScanner;
class ReadMeter;

enum class JobKind {
  ScanPath,           // hand result.path to the engine
  ScanStandardInput,  // scan the bytes of standard input
  Settled,            // result is already known (a skipped file, a folder that cannot be read)
};

struct ScanJob {
  JobKind kind = JobKind::ScanPath;
  FileResult result;  // the path, and the whole result when kind is Settled
};

// Carries out a job with the given scanner, its reads counted by `meter`; a failure of the scan
// becomes an error result. Returns none for a scan that the meter stopped.
std::optional<FileResult> RunJob(ScanJob job, MarkerScanner& scanner, ReadMeter& meter);
