// The totals of a run counted result by result, and the exit status they give.
#include "cli/run/RunTotals.h"

void RunTotals::Count(const FileResult& result) {
  ++files;
  bytesRead += result.bytesRead;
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
  int status = 0;
  if (totals.withMacros > 0) {
    status |= FoundBit;
  }
  if (totals.errors > 0 || totals.skipped > 0 || totals.outputFailed || totals.noneSelected ||
      totals.otherFailed) {
    status |= ErrorBit;
  }
  return status;
}
