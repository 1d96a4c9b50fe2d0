// One run of vbascan: every path named or listed, scanned and reported.
#pragma once

#include "cli/options/ScanOptions.h"

// Scans what the options name and prints the results; returns the exit status.
int RunScan(const ScanOptions& options);
