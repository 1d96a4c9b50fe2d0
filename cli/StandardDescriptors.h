// Makes sure that standard input, output and error are open before the run opens any file.
#pragma once

// Puts /dev/null on each of descriptors 0, 1 and 2 that is closed, so that a file the run opens
// can never take one of them: "-" would read that file, and results would be written into it.
// Raises std::system_error when /dev/null cannot be opened.
void OpenClosedStandardDescriptors();
