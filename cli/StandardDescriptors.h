// Makes sure that standard input, output and error are open before the run opens any file.
#pragma once

// Puts the null device (/dev/null, NUL) on each of standard input, output and error that is
// closed, so that a file the run opens can never take its place: "-" would read that file, and
// results would be written into it. Raises std::system_error when the null device cannot be
// opened.
void OpenClosedStandardDescriptors();
