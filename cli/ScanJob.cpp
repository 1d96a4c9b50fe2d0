#include "cli/ScanJob.h"

#include <utility>

#include "scan/ScanDrawing.h"

FileResult RunJob(ScanJob job, MarkerScanner& scanner) {
  FileResult result = std::move(job.result);
  if (job.kind == JobKind::Settled) {
    return result;
  }
  try {
    const ScanReport report = job.kind == JobKind::ScanStandardInput
                                  ? scanner.ScanStandardInput()
                                  : scanner.ScanPath(result.path);
    result.verdict = report.outcome == ScanOutcome::MarkerFound ? Verdict::Macros : Verdict::Clean;
    result.size = report.size;
    result.bytesRead = report.bytesRead;
    result.markerOffset = report.markerOffset;
  } catch (const EInOutError& error) {
    result.verdict = Verdict::Error;
    result.errorCode = error.ErrorCode();
    result.message = error.what();
  }
  return result;
}
