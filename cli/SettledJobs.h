// Jobs whose result is known without a scan: skipped entries and failures of the walk.
#pragma once

#include <string>

#include "cli/ScanJob.h"

// A file that is not scanned, with the reason shown to the user.
ScanJob SkippedJob(std::string path, std::string reason);
// A failure of a system call on `path` (listing a folder, reading a link's target), given its
// errno; it carries the code and message that opening the path would have.
ScanJob FailedJob(std::string path, int errorNumber);
