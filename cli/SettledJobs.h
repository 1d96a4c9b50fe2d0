// Jobs whose result is known without a scan: skipped entries and failures of the walk.
#pragma once

#include <string>

#include "cli/ScanJob.h"
#include "scan/EInOutError.h"

// A file that is not scanned, with the reason shown to the user.
ScanJob SkippedJob(std::string path, std::string reason);
// A failure met on `path` outside a scan, such as a list of paths that cannot be read.
ScanJob FailedJob(std::string path, const EInOutError& error);
// A failure of a system call on `path` (listing a folder, reading a link's target), given its
// errno; it carries the code and message that opening the path would have.
ScanJob FailedJobFromErrno(std::string path, int errorNumber);
