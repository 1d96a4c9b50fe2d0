#include "cli/ScanJob.h"

#include <optional>
#include <utility>

#include "cli/SettledJobs.h"
#include "scan/ScanDrawing.h"

namespace {

// Scans what the job names; none when a file met in a walk is no longer a regular file where the
// walk listed it, and `result` then says why it was skipped.
std::optional<ScanReport> Scan(ScanJob& job, FileResult& result, MarkerScanner& scanner) {
  switch (job.kind) {
    case JobKind::ScanStandardInput:
      return scanner.ScanStandardInput();
    case JobKind::ScanEntry: {
      const os::Opened<os::ByteSource> opened = job.folder->OpenFile(job.name, job.links);
      job.folder.reset();  // the folder may close now
      if (!opened.handle) {
        result.verdict = Verdict::Skipped;
        result.message = SkipReason(opened.found, job.links);
        return std::nullopt;
      }
      return scanner.ScanSource(*opened.handle);
    }
    default:
      return scanner.ScanPath(result.path);
  }
}

}  // namespace

FileResult RunJob(ScanJob job, MarkerScanner& scanner) {
  FileResult result = std::move(job.result);
  if (job.kind == JobKind::Settled) {
    return result;
  }
  try {
    const std::optional<ScanReport> report = Scan(job, result, scanner);
    if (!report) {
      return result;
    }
    result.verdict = report->outcome == ScanOutcome::MarkerFound ? Verdict::Macros : Verdict::Clean;
    result.size = report->size;
    result.bytesRead = report->bytesRead;
    result.markerOffset = report->markerOffset;
  } catch (const EInOutError& error) {
    result.verdict = Verdict::Error;
    result.errorCode = error.ErrorCode();
    result.message = error.what();
  }
  return result;
}
