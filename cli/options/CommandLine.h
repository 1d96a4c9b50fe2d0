// Reads the command line into ScanOptions.
#pragma once

#include <optional>

#include "cli/options/ScanOptions.h"

// Returns the options to run with, or none when --help or --version has been answered.
// Raises UsageError for a command line that cannot be run.
std::optional<ScanOptions> ParseCommandLine(int argc, char** argv);

// The one-line reminder printed with every usage error.
extern const char* const ShortUsage;
