// The totals of a run counted result by result, and the exit status they give.
#include "cli/run/RunTotals.h"

#include "cli/report/ProjectText.h"

void RunTotals::Count(const FileResult& result) {
  ++files;
  bytesRead += result.bytesRead;
  if (failOn) {
    const auto assessment = ProjectAssessment(result);
    if (assessment && assessment->level >= *failOn) {
      ++atFailLevel;
    }
  }
  if (result.extraction && !result.extraction->problem.empty()) {
    ++extractFailed;
  }
  switch (result.verdict) {
    case Verdict::Macros:
      ++withMacros;
      break;
    case Verdict::Clean:
      ++clean;
      break;
    case Verdict::Error:
      ++errors;
      break;
    case Verdict::Skipped:
      ++skipped;
      break;
  }
}

int ExitStatus(const RunTotals& totals) {
  constexpr int FoundBit = 1;
  constexpr int ErrorBit = 2;
  constexpr int LevelBit = 4;
  int status = 0;
  if (totals.withMacros > 0) {
    status |= FoundBit;
  }
  if (totals.errors > 0 || totals.skipped > 0 || totals.outputFailed || totals.noneSelected ||
      totals.otherFailed || totals.extractFailed > 0) {
    status |= ErrorBit;
  }
  if (totals.atFailLevel > 0) {
    status |= LevelBit;
  }
  return status;
}
