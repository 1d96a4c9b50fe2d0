// Jobs whose result is known without a scan: skipped entries and failures of the walk.
#pragma once

#include <string>

#include "cli/run/ScanJob.h"
#include "scan/EInOutError.h"
#include "scan/os/Folder.h"

// A file that is not scanned, with the reason shown to the user.
ScanJob SkippedJob(std::string path, std::string reason);
// A failure met on `path` outside a scan, such as a folder or a list of paths that cannot be read.
ScanJob FailedJob(std::string path, const EInOutError& error);
// Why an entry of a walk that is found to be `found` is not scanned, `links` being followed or not.
const char* SkipReason(os::EntryKind found, os::Links links);
