// Everything the command line decides about a run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vba/findings/Findings.h"

enum class OutputMode {
  Lines,               // "PATH: macros" / "PATH: clean"
  FilesWithMacros,     // -l: only the paths that hold the marker
  FilesWithoutMacros,  // only the paths scanned clean
  Json,                // one JSON object per file and a summary object
  Quiet,               // nothing; stop at the first file with macros
};

// What --inspect and --source ask of each file with macros.
enum class Inspection {
  None,
  Project,           // --inspect: the drawing's format and the project's modules
  ProjectAndSource,  // --inspect --source: the modules' source too
};

// --shard K/N: this run scans shard `index` (from 1) of `count`.
struct Shard {
  std::uint32_t index = 1;
  std::uint32_t count = 1;
};

struct ScanOptions {
  std::vector<std::string> paths;        // in command-line order; "-" is standard input
  std::optional<std::string> filesFrom;  // a list of paths to scan; "-" is standard input
  bool nullSeparatedList = false;        // the list is NUL-separated rather than one a line
  bool followLinks = false;              // follow symbolic links met inside folders
  std::vector<std::string> extensions;   // lower case, without the dot; empty: every file
  std::vector<std::string> globs;        // "!PATTERN" excludes
  unsigned jobs = 1;
  OutputMode mode = OutputMode::Lines;
  bool nulAfterPath = false;  // -0, with the two list modes
  bool summary = true;
  Inspection inspection = Inspection::None;
  std::optional<std::string> label;      // --label: the name standard input is shown by
  bool hash = false;                     // --hash: each file's SHA-256 in its JSON record
  bool summaryRecord = true;             // --no-summary-record leaves the JSON summary out
  std::optional<Shard> shard;            // --shard K/N
  std::optional<std::string> statePath;  // --state FILE
  // --fail-on: a project of this level or above sets a bit of the exit status of its own.
  std::optional<vba::Level> failOn;
  // --extract: the folder each project found is written into, and with --source its modules.
  std::optional<std::string> extractFolder;
};
