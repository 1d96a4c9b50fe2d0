// The command line read with CLI11 into ScanOptions, with the checks CLI11 does not make.
#include "cli/options/CommandLine.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "cli/options/UsageError.h"
#include "cli/os/HelpText.h"

const char* const ShortUsage = "Usage: vbascan [OPTIONS] [--] PATH...  (vbascan --help tells more)";

namespace {

constexpr const char* Description =
    "vbascan tells, for each file, whether it carries an embedded VBA project (macros).\n"
    "Folders are walked recursively. One line per file on standard output:\n"
    "PATH: macros or PATH: clean; failures and skipped entries go to standard error\n"
    "(with --json they are records on standard output).";

constexpr const char* VerdictHelp = R"(What the verdict means:
  "macros" means that the file holds the marker of an embedded VBA project: the name
  VBA_PROJECT in two-byte little-endian characters (21 bytes). It tells that a project is
  embedded, not that the project holds code. "clean" means that the marker occurs nowhere in
  the file's bytes. Every byte is read; beyond the first bytes of a drawing's header nothing
  in the file is interpreted, but for Office files that hide the project: in a zip (.docm,
  .xlsm, .pptm and the like) each member that is a compound file is inflated and searched,
  in a PowerPoint 97-2003 file the compressed project. A file that is a drawing of the
  2000 format (AC1015) and holds no marker is searched for it shifted by 1 to 7 bits too,
  where that format's objects may leave it: one found there is "macros".
  Not visible to this scan: Excel 4 macro sheets, Office files saved as XML or MHT. A
  drawing of the 2004 format or later (AC1018, AC1021, AC1024, AC1027 or AC1032, then five
  zero bytes) whose header says its data is encrypted, and an Office file encrypted with a
  password, in which the marker is not found, are an error ("File is encrypted", code 6002),
  never "clean": the marker cannot be seen there. A drawing of the 2007 format (AC1021)
  without the marker is read through its page and section maps: its project section may be
  coded or compressed, which hides the marker; "macros" when the decoded section holds it,
  or when a project section is named but cannot be read whole. A DXF drawing's VBA_PROJECT
  object is decoded: "macros" when its bytes hold the marker.)";

constexpr const char* InspectHelp = R"(What --inspect shows:
  Under the line of each file with macros, lines that begin with a tab (which no printed
  path holds): the drawing's format ("drawing: AC1018, the 2004 format; its header
  announces a project section"), the project ("project: NAME, code page N, at offset N",
  where its compound file begins), one "module: NAME (KIND), N lines of code" a module
  (KIND standard, class, document or form; lines after the Attribute lines at its head),
  "auto-run: PROCEDURE in MODULE" for each procedure that runs without being called,
  "empty project" when no module holds a line of code, and "problem: ..." when the
  project could not be found or read whole. With --source each module's lines follow it,
  indented by two tabs, escaped as project names are. The project is found from the marker: the
  compound file whose directory holds the marker's entry, within 64 MiB before it, and at
  most 64 MiB of it are read; from standard input or a pipe the last 16 MiB read are kept
  for it while the scan runs. --inspect changes no verdict, and no exit status but with
  --fail-on; it goes with the line output and --json, not with -l, --files-without-macros
  or -q. Under the project, level: LEVEL (REASON), LEVEL notice (nothing found), review
  (findings, but no procedure that runs by itself reaches one that acts) or suspicious (one
  does, directly or through the procedures it calls: "AcadStartup in Module1 calls
  LoadDVB"); a project of a drawing whose header announces no project section is at most
  review. Under each module,
  "finding: KIND, line N in PROCEDURE: STATEMENT", line 1 being the first after the
  Attribute lines; comments and strings that only mention a statement are not findings. The
  kinds: runs programs, loads code, changes projects, writes files, reaches the network (these
  act), calls the system, hides its text, and protected (a password locks the project).
  --extract DIR writes each project as DIR/FILE.1.dvb, its compound file as stored (FILE the
  scanned file's name, made safe), and with --source each module as FILE.1.MODULE.bas, .cls
  or .frm; DIR must be empty or be created, a name taken gets -2, -3, ..., and nothing is
  overwritten: "extracted: DIR/NAME" for each file.)";

constexpr const char* JsonHelp = R"(JSON Lines (--json):
  One object per file: {"type":"file", "path", "verdict" ("macros", "clean", "error" or
  "skipped"), "size", "bytes_read", "marker_offset" (first byte of the marker),
  "error_code", "error_message", "reason" (why a file was skipped)}, with null where a
  field does not apply (with "error", "size" and "bytes_read" tell how far the scan came);
  then one {"type":"summary"} object with the counts, the bytes read, the elapsed seconds
  and the exit status. A path that is not valid UTF-8 is kept
  lossless: "path" shows it with U+FFFD for each ill-formed sequence (a cut multi-byte
  character is one, as Unicode recommends and common decoders do), and "path_base64" holds
  its exact bytes in standard base64 (the field is absent for valid UTF-8 paths).
  With --inspect each file record also has "drawing": {"version", "format" (the release,
  such as "2004"), "encrypted", "project_section" (whether the header announces one),
  "project_section_address"} or null for a file that is no drawing (an error record of an
  encrypted drawing has it too), and "project" (null
  but for files with macros): {"offset" (where its compound file begins), "name",
  "code_page", "orphaned", "level", "reason", "protected", "modules": [{"name", "stream",
  "kind", "code_lines", "auto_run": [...], "findings": [{"kind", "line", "procedure",
  "text"}], "source" (with --source)}], "empty", "problem" (null when all was read)}, with
  --extract also "extracted": [...] and "extract_problem".
  Each file record has "mtime", the file's modification time as the open file gave it
  (UTC, "2026-03-01T08:15:00.123456789Z"; null for a stream or a file never opened); with
  --hash "sha256" (null but for "macros" and "clean"), with --state "cached" (true where
  the verdict comes from the state file and the file was not read).)";

constexpr const char* ExitStatusHelp = R"(Exit status:
  0   every file was scanned and none holds the marker
  1   the marker was found in at least one file
  2   at least one file could not be scanned or was skipped (one left out by --ext or
      --glob does not count); or --ext and --glob left out every file met in the folders
      walked ("no file was selected" on standard error); or the --state file could not
      be written
  3   both 1 and 2
  4   with --fail-on: a project of that level or above was found (added to 1, 2 or 3);
      --extract could not write a project counts as 2
  64  bad usage: no PATH, an unknown option or a bad value)";

// The text after the options: what is the same on every system, and the system's own parts.
std::string Footer() {
  return std::string{VerdictHelp} + "\n\n" + InspectHelp + "\n\n" + os::FoldersHelp + "\n\n" +
         os::NamesHelp + "\n\n" + JsonHelp + "\n\n" + ExitStatusHelp + "\n\n" +
         os::ClosedOutputHelp;
}

// Shows each option with its value's name only; the rules between options are told in words.
// Descriptions are wrapped to fit 80 columns beside the option names.
class HelpFormatter : public CLI::Formatter {
 public:
  static constexpr std::size_t NameWidth = 26;
  static constexpr std::size_t DescriptionWidth = 80 - NameWidth;

  HelpFormatter() { column_width(NameWidth); }

  std::string make_option_desc(const CLI::Option* option) const override {
    std::string wrapped;
    std::size_t lineLength = 0;
    std::istringstream words(option->get_description());
    for (std::string word; words >> word;) {
      if (lineLength > 0 && lineLength + 1 + word.size() > DescriptionWidth) {
        wrapped += '\n';
        lineLength = 0;
      } else if (lineLength > 0) {
        wrapped += ' ';
        ++lineLength;
      }
      wrapped += word;
      lineLength += word.size();
    }
    return wrapped;
  }

  std::string make_option_opts(const CLI::Option* option) const override {
    const std::string& valueName = option->get_option_text();
    return valueName.empty() ? std::string{} : " " + valueName;
  }

  // The synopsis of the short usage, the README and the manual page, which is made from this.
  std::string make_usage(const CLI::App* /*app*/, std::string /*name*/) const override {
    return "Usage: vbascan [OPTIONS] [--] PATH...\n";
  }
};

// Each --ext value is a comma-separated list; "DWG" and ".dwg" both select files ending in ".dwg",
// in any case. An empty item (",dwg", "dwg,", ",") is refused: it would select nothing the user
// could mean.
std::vector<std::string> NormalisedExtensions(const std::vector<std::string>& lists) {
  std::vector<std::string> extensions;
  for (const std::string& list : lists) {
    for (std::size_t start = 0;;) {
      const std::size_t comma = std::min(list.find(',', start), list.size());
      std::string extension = list.substr(start, comma - start);
      if (!extension.empty() && extension.front() == '.') {
        extension.erase(0, 1);
      }
      if (extension.empty()) {
        throw UsageError("--ext: an empty extension in \"" + list + "\"");
      }
      std::transform(extension.begin(), extension.end(), extension.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      extensions.push_back(std::move(extension));
      if (comma == list.size()) {
        break;
      }
      start = comma + 1;
    }
  }
  return extensions;
}

unsigned DefaultJobs() { return std::max(1U, std::thread::hardware_concurrency()); }

constexpr unsigned MostJobs = 1024;

// The number of jobs in decimal digits only: "0x10" or "010" read as other bases would surprise.
unsigned ParsedJobs(const std::string& text) {
  unsigned jobs = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, failure] = std::from_chars(text.data(), end, jobs);
  const bool digitsOnly =
      !text.empty() &&
      std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
  if (!digitsOnly || failure != std::errc{} || stop != end || jobs < 1 || jobs > MostJobs) {
    throw UsageError("--jobs: " + text + " is not a whole number from 1 to " +
                     std::to_string(MostJobs));
  }
  return jobs;
}

// "--ext=" with nothing after the "=" would take the next argument as its value; no option of
// ours takes an empty value, so such an argument is refused before the parse.
void RefuseEmptyValues(int argc, char** argv) {
  for (int index = 1; index < argc; ++index) {
    const std::string_view argument{argv[index]};
    if (argument == "--") {
      return;
    }
    if (argument.size() > 3 && argument.substr(0, 2) == "--" && argument.back() == '=') {
      throw UsageError(std::string{argument.substr(0, argument.size() - 1)} + ": an empty value");
    }
  }
}

// Windows programs show their help for "/?", wherever it stands before "--".
bool AsksForHelpTheWindowsWay(int argc, char** argv) {
  for (int index = 1; index < argc; ++index) {
    const std::string_view argument{argv[index]};
    if (argument == "--") {
      return false;
    }
    if (argument == "/?") {
      return true;
    }
  }
  return false;
}

void CheckGlobs(const std::vector<std::string>& globs) {
  for (const std::string& glob : globs) {
    if (glob.empty() || glob == "!") {
      throw UsageError("--glob: an empty pattern");
    }
  }
}

// "K/N" in decimal digits, K from 1 to N.
Shard ParsedShard(const std::string& text) {
  const auto number = [](std::string_view digits, std::uint32_t& value) {
    const char* const end = digits.data() + digits.size();
    const auto [stop, failure] = std::from_chars(digits.data(), end, value);
    return !digits.empty() && digits.front() != '+' && failure == std::errc{} && stop == end;
  };
  const std::size_t slash = text.find('/');
  Shard shard;
  const std::string_view whole{text};
  if (slash == std::string::npos || !number(whole.substr(0, slash), shard.index) ||
      !number(whole.substr(slash + 1), shard.count) || shard.index < 1 ||
      shard.index > shard.count) {
    throw UsageError("--shard: " + text + " is not K/N, whole numbers with K from 1 to N");
  }
  return shard;
}

void CheckStandardInputUse(const ScanOptions& options) {
  const auto readsOfStandardInput = std::count(options.paths.begin(), options.paths.end(), "-") +
                                    (options.filesFrom == "-" ? 1 : 0);
  if (readsOfStandardInput > 1) {
    throw UsageError("standard input (\"-\") can be read only once");
  }
}

}  // namespace

std::optional<ScanOptions> ParseCommandLine(int argc, char** argv) {
  ScanOptions options;
  std::string jobs;
  std::vector<std::string> extensions;
  std::string filesFrom;
  bool filesWithMacros = false;
  bool filesWithoutMacros = false;
  bool json = false;
  bool quiet = false;
  bool noSummary = false;
  bool inspect = false;
  bool source = false;
  std::string label;
  std::string shard;
  std::string state;
  std::string failOn;
  std::string extract;

  CLI::App app{Description, "vbascan"};
  app.footer(Footer());
  app.formatter(std::make_shared<HelpFormatter>());
  // "/srv/drawings" is a path on every platform, never an option in the style of Windows.
  app.allow_windows_style_options(false);
  app.set_version_flag("-V,--version", "vbascan " VBASCAN_VERSION);
  app.add_option("PATH", options.paths, "Files and folders to scan; \"-\" is standard input")
      ->option_text("...");
  app.add_flag("-L,--follow", options.followLinks,
               "Follow symbolic links met inside folders (loops are detected)");
  app.add_option("--ext", extensions,
                 "Inside folders, scan only files with these extensions, any case, separated by "
                 "commas (e.g. dwg,dwt,dws,dvb); repeatable")
      ->allow_extra_args(false)
      ->option_text("LIST");
  app.add_option("-g,--glob", options.globs,
                 "Inside folders, scan only files whose name matches PATTERN (shell wildcards, "
                 "\"**\" for any depth; a PATTERN with \"/\" matches the path below the folder "
                 "named; \"!PATTERN\" leaves matching files and folders out); repeatable")
      ->allow_extra_args(false)
      ->option_text("PATTERN");
  CLI::Option* filesFromOption =
      app.add_option("--files-from", filesFrom,
                     "Also scan the paths listed in FILE, one a line (\"-\": standard input); "
                     "they are taken as if named on the command line")
          ->option_text("FILE");
  app.add_flag("--null-data", options.nullSeparatedList,
               "With --files-from: the paths are separated by NUL bytes, not lines")
      ->needs(filesFromOption);
  CLI::Option* jobsOption =
      app.add_option("-j,--jobs", jobs,
                     "Scan N files at a time, N from 1 to 1024 in decimal (default: the number of "
                     "processors); with N above 1 a large file may also be read by several threads")
          ->option_text("N");
  CLI::Option* withOption = app.add_flag("-l,--files-with-macros", filesWithMacros,
                                         "Print only the paths of files with macros");
  CLI::Option* withoutOption = app.add_flag("--files-without-macros", filesWithoutMacros,
                                            "Print only the paths of files scanned clean");
  CLI::Option* nulOption = app.add_flag(
      "-0,--null", options.nulAfterPath,
      "With -l or --files-without-macros: end each path with a NUL byte, not a newline");
  CLI::Option* jsonOption =
      app.add_flag("--json", json,
                   "Print JSON Lines (see below) instead of lines; failures and skipped entries "
                   "are records there too, not lines on standard error");
  CLI::Option* quietOption =
      app.add_flag("-q,--quiet", quiet,
                   "Print nothing, not even failures; stop at the first file with macros, scans "
                   "still running included (the exit status tells)");
  app.add_flag("--no-summary", noSummary,
               "Leave out the summary line that follows a run of more than one file");
  CLI::Option* inspectOption =
      app.add_flag("--inspect", inspect,
                   "After each file with macros, show its VBA project: name, code page, modules "
                   "with their kind and lines of code, the procedures that run by themselves, "
                   "and the drawing's format (see below); changes no verdict");
  // Checked after parsing, against the value: "--inspect=0 --source" has no --inspect either.
  app.add_flag("--source", source, "With --inspect: also show each module's source code");
  CLI::Option* labelOption =
      app.add_option("--label", label,
                     "Show standard input (\"-\") as NAME in lines and JSON records, such as "
                     "the name of a mail's attachment")
          ->option_text("NAME");
  app.add_flag("--hash", options.hash,
               "With --json: add each file's SHA-256, of the bytes scanned, read in the same "
               "single read (a file with macros is then read to its end)")
      ->needs(jsonOption);
  app.add_flag(
         "--no-summary-record", [&options](std::int64_t) { options.summaryRecord = false; },
         "With --json: leave out the summary record, so that the records of many runs "
         "can be joined")
      ->needs(jsonOption);
  CLI::Option* shardOption =
      app.add_option("--shard", shard,
                     "Scan only shard K of N: the files whose path below the folder named (or "
                     "as named) falls in it by a stable hash, the same on every system")
          ->option_text("K/N");
  CLI::Option* stateOption =
      app.add_option("--state", state,
                     "Keep each file's size, times, identity and verdict in FILE, and skip, with "
                     "the verdict kept, files that did not change since the last run with it")
          ->option_text("FILE");
  CLI::Option* failOnOption =
      app.add_option("--fail-on", failOn,
                     "With --inspect: set bit 4 of the exit status when a project's level is "
                     "LEVEL or above (suspicious, or review)")
          ->option_text("LEVEL");
  CLI::Option* extractOption =
      app.add_option("--extract", extract,
                     "With --inspect: write each project found into DIR (an empty folder, or "
                     "one vbascan creates) as FILE.N.dvb, and with --source each module's "
                     "source beside it; never overwrites a file")
          ->option_text("DIR");
  inspectOption->excludes(withOption)->excludes(withoutOption)->excludes(quietOption);
  withOption->excludes(withoutOption)->excludes(jsonOption)->excludes(quietOption);
  withoutOption->excludes(jsonOption)->excludes(quietOption);
  jsonOption->excludes(quietOption)->excludes(nulOption);
  quietOption->excludes(nulOption);

  if (os::SlashQuestionMarkAsksForHelp && AsksForHelpTheWindowsWay(argc, argv)) {
    app.exit(CLI::CallForHelp());
    return std::nullopt;
  }
  RefuseEmptyValues(argc, argv);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& request) {
    app.exit(request);
    return std::nullopt;
  } catch (const CLI::CallForVersion& request) {
    app.exit(request);
    return std::nullopt;
  } catch (const CLI::ParseError& error) {
    throw UsageError(error.what());
  }

  if (!filesFromOption->empty()) {
    if (filesFrom.empty()) {
      throw UsageError("--files-from: an empty value");
    }
    options.filesFrom = filesFrom;
  }
  if (options.paths.empty() && !options.filesFrom) {
    throw UsageError("no PATH given");
  }
  if (options.nulAfterPath && !filesWithMacros && !filesWithoutMacros) {
    throw UsageError("-0 goes with -l or --files-without-macros");
  }
  CheckStandardInputUse(options);
  CheckGlobs(options.globs);
  options.jobs = jobsOption->empty() ? DefaultJobs() : ParsedJobs(jobs);
  options.extensions = NormalisedExtensions(extensions);
  options.summary = !noSummary;
  if (source && !inspect) {
    throw UsageError("--source requires --inspect");
  }
  if (!labelOption->empty()) {
    const bool standardInputNamed =
        std::find(options.paths.begin(), options.paths.end(), "-") != options.paths.end() ||
        (options.filesFrom && *options.filesFrom != "-");
    if (!standardInputNamed) {
      throw UsageError("--label names standard input: it goes with \"-\"");
    }
    if (label.empty()) {
      throw UsageError("--label: an empty value");
    }
    options.label = label;
  }
  if (!shardOption->empty()) {
    options.shard = ParsedShard(shard);
    if (std::find(options.paths.begin(), options.paths.end(), "-") != options.paths.end()) {
      throw UsageError("--shard cannot split standard input (\"-\")");
    }
  }
  if (!stateOption->empty()) {
    if (state == "-") {
      throw UsageError("--state: the state is kept in a file, not in \"-\"");
    }
    options.statePath = state;
  }
  if (!failOnOption->empty()) {
    if (!inspect) {
      throw UsageError("--fail-on requires --inspect");
    }
    if (failOn == "suspicious") {
      options.failOn = vba::Level::Suspicious;
    } else if (failOn == "review") {
      options.failOn = vba::Level::Review;
    } else {
      throw UsageError("--fail-on: " + failOn + " is not suspicious or review");
    }
  }
  if (!extractOption->empty()) {
    if (!inspect) {
      throw UsageError("--extract requires --inspect");
    }
    options.extractFolder = extract;
  }
  if (inspect) {
    options.inspection = source ? Inspection::ProjectAndSource : Inspection::Project;
  }
  if (filesWithMacros) {
    options.mode = OutputMode::FilesWithMacros;
  } else if (filesWithoutMacros) {
    options.mode = OutputMode::FilesWithoutMacros;
  } else if (json) {
    options.mode = OutputMode::Json;
  } else if (quiet) {
    options.mode = OutputMode::Quiet;
  }
  return options;
}
