// Each result printed in the run's output mode, the progress line drawn and erased, the summary.
#include "cli/report/Reporter.h"

#include <new>
#include <optional>
#include <string>

#include "cli/os/StandardStreams.h"
#include "cli/report/EscapedText.h"
#include "cli/report/JsonRecords.h"
#include "cli/report/ProjectText.h"
#include "cli/report/RunText.h"
#include "scan/EInOutError.h"

namespace {

constexpr auto ProgressDelay = std::chrono::milliseconds(500);
constexpr auto ProgressInterval = std::chrono::milliseconds(200);

}  // namespace

Reporter::Reporter(const ScanOptions& options, OutputStream& output, OutputStream& errors,
                   const ReadMeter& meter)
    : mode_(options.mode),
      inspection_(options.inspection),
      nulAfterPath_(options.nulAfterPath),
      summary_(options.summary),
      summaryRecord_(options.summaryRecord),
      recordKeys_{options.hash, options.statePath.has_value()},
      output_(output),
      errors_(errors),
      meter_(meter),
      progressAllowed_(errors.IsTerminal() && options.mode != OutputMode::Quiet) {
  totals_.failOn = options.failOn;
}

bool Reporter::Accept(FileResult&& result) {
  totals_.Count(result);
  if (state_ != nullptr) {
    state_->Record(result);
  }
  try {
    PrintResult(result);
  } catch (const std::bad_alloc&) {
    // No memory to put the record together with its sources (each may hold tens of MiB): shown
    // without them, and the project says why. Nothing of the record was printed yet.
    if (!result.project || inspection_ != Inspection::ProjectAndSource) {
      throw;
    }
    for (vba::Module& module : result.project->project.modules) {
      std::string{}.swap(module.source);
    }
    constexpr const char* NotShown = "the sources could not be shown: out of memory";
    vba::Project& project = result.project->project;
    project.problem = (project.problem ? *project.problem + "; " : std::string{}) + NotShown;
    project.problems.push_back({vba::ProblemKind::OutOfMemory, "sources", NotShown});
    struct SourcesLeftOut {
      explicit SourcesLeftOut(Inspection& shown) : inspection(shown) {
        inspection = Inspection::Project;
      }
      SourcesLeftOut(const SourcesLeftOut&) = delete;
      SourcesLeftOut& operator=(const SourcesLeftOut&) = delete;
      ~SourcesLeftOut() { inspection = Inspection::ProjectAndSource; }
      Inspection& inspection;
    } const leftOut{inspection_};
    PrintResult(result);
  }
  return !output_.Ended();
}

void Reporter::PrintResult(const FileResult& result) {
  switch (mode_) {
    case OutputMode::Quiet:
      return;
    case OutputMode::Json:
      if (progressShown_ && output_.IsTerminal()) {
        EraseProgress();
      }
      output_.PutLine(FileRecord(result, inspection_, recordKeys_));
      return;
    case OutputMode::Lines:
    case OutputMode::FilesWithMacros:
    case OutputMode::FilesWithoutMacros:
      if (result.verdict == Verdict::Error || result.verdict == Verdict::Skipped) {
        PrintError(result);
      } else {
        PrintPath(result);
      }
      return;
  }
}

void Reporter::PrintPath(const FileResult& result) {
  const bool macros = result.verdict == Verdict::Macros;
  std::string line;
  if (mode_ == OutputMode::Lines) {
    line = EscapedForLine(result.path) + (macros ? ": macros\n" : ": clean\n");
    if (macros && inspection_ != Inspection::None) {
      line += InspectionLines(result, inspection_ == Inspection::ProjectAndSource);
    }
  } else if (macros == (mode_ == OutputMode::FilesWithMacros)) {
    // After a NUL any name is unambiguous, so -0 prints it exactly.
    line = nulAfterPath_ ? result.path + '\0' : EscapedForLine(result.path) + '\n';
  } else {
    return;
  }
  if (progressShown_ && output_.IsTerminal()) {
    EraseProgress();
  }
  output_.PutLine(line);
}

void Reporter::PrintError(const FileResult& result) {
  const std::string path = EscapedForLine(result.path);
  if (result.verdict == Verdict::Skipped) {
    PutErrorLine("vbascan: " + path + ": skipped (" + EscapedForLine(result.message) + ")\n");
  } else {
    PutErrorLine("vbascan: " + path + ": " + EscapedForLine(DisplayedMessage(result.message)) +
                 "\n");
  }
}

void Reporter::PutErrorLine(const std::string& line) {
  EraseProgress();
  output_.Flush();
  errors_.PutLine(line);
  errors_.Flush();
}

void Reporter::NoneSelected(const std::string& message) {
  totals_.noneSelected = true;
  if (mode_ != OutputMode::Quiet) {
    PutErrorLine("vbascan: " + EscapedForLine(message) + "\n");
  }
}

void Reporter::Notice(const std::string& message, bool failure) {
  totals_.otherFailed = totals_.otherFailed || failure;
  if (mode_ != OutputMode::Quiet) {
    PutErrorLine("vbascan: " + EscapedForLine(message) + "\n");
  }
}

void Reporter::Tick(bool idle) {
  if (idle) {
    output_.Flush();
  }
  if (!progressAllowed_) {
    return;
  }
  const Clock::time_point now = Clock::now();
  if (now - started_ < ProgressDelay || now - progressDrawn_ < ProgressInterval) {
    return;
  }
  output_.Flush();
  errors_.DrawProgress(ProgressText(totals_, meter_.BytesRead(), Elapsed()));
  progressShown_ = true;
  progressDrawn_ = now;
}

void Reporter::EraseProgress() {
  if (progressShown_) {
    errors_.EraseProgress();
    progressShown_ = false;
  }
}

void Reporter::Finish() {
  EraseProgress();
  const double elapsed = Elapsed();
  if (mode_ == OutputMode::Json && summaryRecord_) {
    output_.PutLine(SummaryRecord(totals_, elapsed, ExitStatus(totals_)));
  }
  output_.Flush();
  if (output_.FailedErrno() != 0) {
    totals_.outputFailed = true;
    errors_.PutLine(std::string{"vbascan: cannot write the results: "} +
                    os::StreamFailureText(output_.FailedErrno()) + "\n");
  }
  if (output_.Ended()) {
    return;  // a closed output ends the run quietly, without a summary
  }
  if (summary_ && mode_ != OutputMode::Quiet && totals_.files > 1) {
    errors_.PutLine(SummaryText(totals_, elapsed));
  }
  errors_.Flush();
}

double Reporter::Elapsed() const {
  return std::chrono::duration<double>(Clock::now() - started_).count();
}
