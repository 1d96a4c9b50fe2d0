// One unit of work for a scanning thread, and how it is carried out.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "cli/options/ScanOptions.h"
#include "cli/report/FileResult.h"
#include "scan/os/Folder.h"

class Extractor;
class MarkerScanner;
class ReadMeter;
class ScanState;

enum class JobKind {
  ScanPath,           // hand result.path to the engine
  ScanEntry,          // open `name` in `folder`, a file met in a walk, and scan it
  ScanStandardInput,  // scan the bytes of standard input
  Settled,            // result is already known (a skipped file, a folder that cannot be read)
};

struct ScanJob {
  JobKind kind = JobKind::ScanPath;
  FileResult result;  // the path, and the whole result when kind is Settled
  // For ScanEntry: the folder that holds the file (kept open until the file is), its name there,
  // and whether a link there is followed.
  std::shared_ptr<const os::Folder> folder;
  std::string name;
  os::Links links = os::Links::NotFollowed;
  Inspection inspection = Inspection::None;
  bool hash = false;  // --hash: the SHA-256 of the bytes read, the file then read to its end
  // --state: the verdicts of the last run, by path; a file whose stamp is the one kept (and, with
  // --hash, whose digest was kept) is not read, and its result is the kept one, "cached".
  const ScanState* state = nullptr;
  const Extractor* extractor = nullptr;  // --extract: writes each project found
};

// Carries out a job with the given scanner, its reads counted by `meter`; a failure of the scan
// becomes an error result. Returns none for a scan that the meter stopped. With an inspection,
// a file with macros is read again for its project while it is still open; a stream keeps what
// it needs of itself as it is scanned. A failure there is the project's problem, never the
// file's verdict. With a hash, the scan must read front to back (a scanner without stripes); a
// file with macros is read on to its end, and one whose rest cannot be read keeps its verdict
// without a hash.
std::optional<FileResult> RunJob(ScanJob job, MarkerScanner& scanner, ReadMeter& meter);
