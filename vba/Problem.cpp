// The names of the kinds of problems.
#include "vba/Problem.h"

namespace vba {

std::string_view KindName(ProblemKind kind) {
  switch (kind) {
    case ProblemKind::DamagedCompoundFile:
      return "damaged compound file";
    case ProblemKind::DamagedDirStream:
      return "damaged dir stream";
    case ProblemKind::DamagedProjectStream:
      return "damaged PROJECT stream";
    case ProblemKind::DamagedSource:
      return "damaged source";
    case ProblemKind::LimitReached:
      return "limit reached";
    case ProblemKind::NotFound:
      return "not found";
    case ProblemKind::UnknownCodePage:
      return "unknown code page";
    case ProblemKind::NotText:
      return "not text";
    case ProblemKind::AmbiguousName:
      return "ambiguous name";
    case ProblemKind::OutOfMemory:
      return "out of memory";
    case ProblemKind::ReadFailed:
      return "read failed";
  }
  return "damaged compound file";
}

}  // namespace vba
