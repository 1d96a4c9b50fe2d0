// One run of vbascan: the paths turned into jobs, fed to the pipeline, the results reported.
#include "cli/run/RunScan.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cli/os/StandardStreams.h"
#include "cli/report/Reporter.h"
#include "cli/run/Extract.h"
#include "cli/run/OrderedPipeline.h"
#include "cli/run/ScanState.h"
#include "cli/walk/FileSelection.h"
#include "cli/walk/HeldFolders.h"
#include "cli/walk/ListedPaths.h"
#include "cli/walk/SettledJobs.h"
#include "cli/walk/Shard.h"
#include "cli/walk/TreeWalker.h"
#include "scan/EInOutError.h"
#include "scan/ScanDrawing.h"
#include "scan/os/Folder.h"

namespace {

constexpr const char* StandardInputReadOnce = "standard input (\"-\") is read only once";

// Turns the paths of a run into jobs: a folder is walked, anything else goes to the engine,
// which also reports why a path cannot be opened.
class JobSource {
 public:
  JobSource(const ScanOptions& options, HeldFolders& folders, OrderedPipeline& pipeline,
            const ScanState* state, const Extractor* extractor)
      : selection_(options.extensions, options.globs),
        walker_(selection_, options.followLinks, folders, [&pipeline] { return pipeline.Flush(); }),
        pipeline_(pipeline),
        consume_([&pipeline, inspection = options.inspection, hash = options.hash, state,
                  extractor](ScanJob&& job) {
          job.inspection = inspection;
          job.hash = hash;
          job.state = state;
          job.extractor = extractor;
          return pipeline.Submit(std::move(job));
        }),
        standardInputTaken_(options.filesFrom == "-"),
        label_(options.label),
        shard_(options.shard) {}

  // Whether the walks met entries and --ext/--glob took none of them.
  [[nodiscard]] bool SelectedNone() const { return walker_.SelectedNone(); }

  // Each named path goes to the workers at once: the next one may be slow to come.
  bool SubmitNamedPath(std::string path) {
    return SubmitPath(std::move(path)) && pipeline_.Flush();
  }

  // Paths from a file go in batches; from standard input each goes at once, as the next one may
  // be slow to come.
  bool SubmitListedPaths(const std::string& listPath, char separator) {
    const bool fromStream = listPath == "-";
    try {
      return ForEachListedPath(
          listPath, separator,
          [this, fromStream](std::string&& path) {
            return SubmitPath(std::move(path)) && (!fromStream || pipeline_.Flush());
          },
          [this](std::string&& entry, const EInOutError& error) {
            // Shown at once: the rest of a line that never ends may take forever.
            return consume_(FailedJob(std::move(entry), error)) && pipeline_.Flush();
          });
    } catch (const EInOutError& error) {
      return consume_(FailedJob(listPath, error));
    }
  }

 private:
  bool SubmitPath(std::string path) {
    ScanJob job;
    if (path == "-") {
      // Read once: after that its bytes are gone, and a second record would call them clean.
      if (standardInputTaken_) {
        return consume_(SkippedJob(std::move(path), StandardInputReadOnce));
      }
      standardInputTaken_ = true;
      job.kind = JobKind::ScanStandardInput;
      job.result.path = label_.value_or(path);
      return consume_(std::move(job));
    } else if (os::IsFolder(path)) {
      if (!shard_) {
        return walker_.Walk(path, consume_);
      }
      return walker_.Walk(path, [this, &path](ScanJob&& entry) {
        return !InShard(ShardedPath(path, entry.result.path)) || consume_(std::move(entry));
      });
    }
    if (shard_ && !InShard(ShardedPath("", path))) {
      return true;
    }
    job.result.path = std::move(path);
    return consume_(std::move(job));
  }

  [[nodiscard]] bool InShard(std::string_view below) const {
    return ShardOf(below, shard_->count) == shard_->index;
  }

  FileSelection selection_;
  TreeWalker walker_;
  OrderedPipeline& pipeline_;
  JobConsumer consume_;
  bool standardInputTaken_;           // by a "-" already, or as the list of paths
  std::optional<std::string> label_;  // --label: standard input's name in the results
  std::optional<Shard> shard_;        // --shard: only the paths that fall in it are scanned
};

// Open files beside the folders and the workers' files: the list of paths, and a few that the
// system's libraries may open.
constexpr std::size_t SpareHandles = 8;
// A folder, and the one being opened in it: the fewest a walk can go on with.
constexpr std::size_t FewestFolders = 2;

// Each worker holds one file open while it reads it: no more workers than leave room for the
// folders of a walk, when the system allows only a few open files (`room`).
unsigned JobsWithin(unsigned jobs, std::size_t room) {
  if (room == SIZE_MAX) {
    return jobs;
  }
  const std::size_t most =
      room > SpareHandles + FewestFolders + 1 ? room - SpareHandles - FewestFolders : 1;
  return static_cast<unsigned>(std::min<std::size_t>(jobs, most));
}

// How many folders a run may hold open beside its workers' files.
std::size_t FoldersWithin(std::size_t room, unsigned jobs) {
  if (room == SIZE_MAX) {
    return SIZE_MAX;
  }
  const std::size_t taken = SpareHandles + jobs;
  return room > taken + FewestFolders ? room - taken : FewestFolders;
}

// What a run whose selection took no file says; a pattern that starts with "=" most likely came
// from "-g=PATTERN", where the "=" belongs to the value.
std::string NoneSelectedMessage(const std::vector<std::string>& globs) {
  std::string message =
      "no file was selected: --ext and --glob left out every file met in the folders walked";
  const auto fromShortOption = std::find_if(
      globs.begin(), globs.end(), [](const std::string& glob) { return glob.front() == '='; });
  if (fromShortOption != globs.end()) {
    message += R"( (the pattern ")" + *fromShortOption +
               R"(" starts with "=": -g=PATTERN takes the "=" into the pattern; write -g PATTERN )"
               "or --glob=PATTERN)";
  }
  return message;
}

// Writes the state of --state, when the run keeps one; a failure is the run's.
void SaveState(const ScanOptions& options, const std::optional<ScanState>& state,
               Reporter& reporter) {
  if (!state) {
    return;
  }
  try {
    state->Save(*options.statePath);
  } catch (const std::system_error& error) {
    reporter.Notice("--state " + *options.statePath + ": " + error.what(), true);
  }
}

}  // namespace

int RunScan(const ScanOptions& options) {
  // Before any file is scanned: a folder that cannot take the projects ends the run.
  const std::unique_ptr<Extractor> extractor =
      options.extractFolder ? OpenExtractor(*options.extractFolder,
                                            options.inspection == Inspection::ProjectAndSource)
                            : nullptr;
  OutputStream output(os::StandardOutput);
  OutputStream errors(os::StandardError, 0);
  ReadMeter meter;
  Reporter reporter(options, output, errors, meter);
  std::optional<ScanState> state;
  if (options.statePath) {
    std::string warning;
    state = ScanState::Load(*options.statePath, warning);
    if (!warning.empty()) {
      reporter.Notice("--state " + *options.statePath + ": " + warning +
                          "; it is not trusted, every file is scanned and the state written anew",
                      false);
    }
    reporter.KeepStateIn(*state);
  }
  // A walk holds folders open for the jobs of their files that wait, and for its branch.
  const std::size_t room = os::AllowManyOpenHandles();
  const unsigned jobs = JobsWithin(options.jobs, room);
  HeldFolders folders(FoldersWithin(room, jobs));
  {
    // One job means one thread reading; with more, a large file may be read in stripes. A hash
    // takes the bytes in order, so with --hash every file is read front to back.
    const unsigned stripes = jobs == 1 || options.hash ? 1 : MarkerScanner::DefaultStripes();
    OrderedPipeline pipeline(jobs, stripes, reporter, meter, options.mode == OutputMode::Quiet);
    JobSource source(options, folders, pipeline, state ? &*state : nullptr, extractor.get());
    bool goOn = true;
    for (const std::string& path : options.paths) {
      goOn = source.SubmitNamedPath(path);
      if (!goOn) {
        break;
      }
    }
    if (goOn && options.filesFrom) {
      goOn = source.SubmitListedPaths(*options.filesFrom, options.nullSeparatedList ? '\0' : '\n');
    }
    pipeline.Finish();
    if (pipeline.LeftScansRunning()) {
      // -q has its answer, and a scan waits on a stream that may never end: the run ends here,
      // its output flushed, without destroying what that scan still uses.
      SaveState(options, state, reporter);
      reporter.Finish();
      std::_Exit(ExitStatus(reporter.Totals()));
    }
    if (goOn && source.SelectedNone()) {
      reporter.NoneSelected(NoneSelectedMessage(options.globs));
    }
  }
  SaveState(options, state, reporter);
  reporter.Finish();
  return ExitStatus(reporter.Totals());
}
