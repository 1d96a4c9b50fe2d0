// The jobs of skipped entries and of failures of the walk, and the words of their reasons.
#include "cli/walk/SettledJobs.h"

#include <utility>

#include "scan/EInOutError.h"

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

const char* SkipReason(os::EntryKind found, os::Links links) {
  switch (found) {
    case os::EntryKind::Link:
      return links == os::Links::Followed ? "symbolic link loop"
                                          : "symbolic link, not followed without -L";
    case os::EntryKind::Folder:
      return "a folder now, where the walk listed a file";
    case os::EntryKind::Pipe:
      return "named pipe";
    case os::EntryKind::Socket:
      return "socket";
    case os::EntryKind::CharacterDevice:
      return "character device";
    case os::EntryKind::BlockDevice:
      return "block device";
    default:
      return "unknown kind of file";
  }
}
