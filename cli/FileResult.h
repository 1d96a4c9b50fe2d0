// What became of one path: its verdict and the figures that go with it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli/ProjectFinder.h"
#include "scan/DrawingHeader.h"

enum class Verdict { Macros, Clean, Error, Skipped };

struct FileResult {
  std::string path;
  Verdict verdict = Verdict::Clean;
  // For an error too: the size seen and the bytes read and searched up to the failure.
  std::optional<std::uint64_t> size;  // none for a stream and for a path never opened
  std::uint64_t bytesRead = 0;
  std::optional<std::uint64_t> markerOffset;  // first byte of the marker, when found
  int errorCode = 0;                          // set for Verdict::Error
  std::string message;  // the error's message for Verdict::Error, the reason for Verdict::Skipped
  // With --inspect: the header of a drawing, and for a file with macros its project.
  std::optional<DrawingHeader> drawing;
  std::optional<FoundProject> project;
};

// The word a verdict is printed as: "macros", "clean", "error" or "skipped".
const char* VerdictName(Verdict verdict);
