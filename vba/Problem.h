// What went wrong while a project was located or read, as a value: a kind from a fixed list,
// where it happened and a message for a person.
#pragma once

#include <string>
#include <string_view>

namespace vba {

enum class ProblemKind {
  DamagedCompoundFile,   // the header, FAT, directory or a sector chain is not as the format says
  DamagedDirStream,      // the dir stream cannot be decompressed or parsed
  DamagedProjectStream,  // the PROJECT stream cannot be read
  DamagedSource,         // a module's source cannot be read whole
  DamagedDrawing,        // a drawing's page map, section map or pages are not as its format says
  LimitReached,          // a fixed limit on bytes or modules stopped the reading
  NotFound,              // a compound file, storage, stream or entry looked for is not there
  UnknownCodePage,       // the project's code page is not known to the system
  NotText,               // a name is not text in its encoding, or holds control characters
  AmbiguousName,         // several entries bear the name looked up
  OutOfMemory,           // no memory was left to read the project
  ReadFailed,            // the file could not be read again
  DamagedContainer,      // what holds a project hidden from the scan is not as its format says
};

struct Problem {
  ProblemKind kind = ProblemKind::DamagedCompoundFile;
  std::string where;  // a stream ("dir", "PROJECT", a module's stream) or "offset N"
  std::string message;
};

// The kind's stable name, as JSON shows it ("damaged compound file").
std::string_view KindName(ProblemKind kind);

}  // namespace vba
