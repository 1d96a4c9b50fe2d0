// The words the verdicts are printed as.
#include "cli/report/FileResult.h"

const char* VerdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::Macros:
      return "macros";
    case Verdict::Clean:
      return "clean";
    case Verdict::Error:
      return "error";
    case Verdict::Skipped:
      return "skipped";
  }
  return "error";
}
