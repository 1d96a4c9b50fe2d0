#include "cli/SettledJobs.h"

#include <utility>

#include "scan/EInOutError.h"
#include "scan/os/PosixErrors.h"

ScanJob SkippedJob(std::string path, std::string reason) {
  ScanJob job;
  job.kind = JobKind::Settled;
  job.result.path = std::move(path);
  job.result.verdict = Verdict::Skipped;
  job.result.message = std::move(reason);
  return job;
}

ScanJob FailedJob(std::string path, const EInOutError& error) {
  ScanJob job;
  job.kind = JobKind::Settled;
  job.result.path = std::move(path);
  job.result.verdict = Verdict::Error;
  job.result.errorCode = error.ErrorCode();
  job.result.message = error.what();
  return job;
}

ScanJob FailedJobFromErrno(std::string path, int errorNumber) {
  const int code = os::OpenErrorCode(errorNumber, path);
  return FailedJob(std::move(path), EInOutError(code));
}
