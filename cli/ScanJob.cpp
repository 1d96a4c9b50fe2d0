#include "cli/ScanJob.h"

#include <utility>

#include "cli/MeteredSource.h"
#include "scan/ScanDrawing.h"

std::optional<FileResult> RunJob(ScanJob job, MarkerScanner& scanner, ReadMeter& meter) {
  FileResult result = std::move(job.result);
  if (job.kind == JobKind::Settled) {
    return result;
  }
  try {
    const auto source = job.kind == JobKind::ScanStandardInput ? os::StandardInput()
                                                               : os::OpenReadOnly(result.path);
    MeteredSource metered(*source, meter);
    const ScanReport report = scanner.ScanSource(metered);
    result.verdict = report.outcome == ScanOutcome::MarkerFound ? Verdict::Macros : Verdict::Clean;
    result.size = report.size;
    result.bytesRead = report.bytesRead;
    result.markerOffset = report.markerOffset;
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
