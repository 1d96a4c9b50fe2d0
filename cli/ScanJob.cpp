#include "cli/ScanJob.h"

#include <optional>
#include <utility>

#include "cli/MeteredSource.h"
#include "cli/SettledJobs.h"
#include "scan/ScanDrawing.h"

namespace {

// Scans `source` with its reads counted by `meter`.
ScanReport ScanMetered(os::ByteSource& source, MarkerScanner& scanner, ReadMeter& meter) {
  MeteredSource metered(source, meter);
  return scanner.ScanSource(metered);
}

// Scans what the job names; none when a file met in a walk is no longer a regular file where the
// walk listed it, and `result` then says why it was skipped.
std::optional<ScanReport> Scan(ScanJob& job, FileResult& result, MarkerScanner& scanner,
                               ReadMeter& meter) {
  switch (job.kind) {
    case JobKind::ScanStandardInput:
      return ScanMetered(*os::StandardInput(), scanner, meter);
    case JobKind::ScanEntry: {
      const os::Opened<os::ByteSource> opened = job.folder->OpenFile(job.name, job.links);
      job.folder.reset();  // the folder may close now
      if (!opened.handle) {
        result.verdict = Verdict::Skipped;
        result.message = SkipReason(opened.found, job.links);
        return std::nullopt;
      }
      return ScanMetered(*opened.handle, scanner, meter);
    }
    default:
      return ScanMetered(*os::OpenReadOnly(result.path), scanner, meter);
  }
}

}  // namespace

std::optional<FileResult> RunJob(ScanJob job, MarkerScanner& scanner, ReadMeter& meter) {
  FileResult result = std::move(job.result);
  if (job.kind == JobKind::Settled) {
    return result;
  }
  try {
    const std::optional<ScanReport> report = Scan(job, result, scanner, meter);
    if (!report) {
      return result;
    }
    result.verdict = report->outcome == ScanOutcome::MarkerFound ? Verdict::Macros : Verdict::Clean;
    result.size = report->size;
    result.bytesRead = report->bytesRead;
    result.markerOffset = report->markerOffset;
  } catch (const ScanStopped&) {
    return std::nullopt;  // cut short: neither clean nor an error
  } catch (const EInOutError& error) {
    if (meter.StopRequested()) {
      return std::nullopt;  // maybe the stop itself, passed on in another form
    }
    result.verdict = Verdict::Error;
    result.errorCode = error.ErrorCode();
    result.message = error.what();
  }
  return result;
}
