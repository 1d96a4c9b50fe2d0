// The records of a decompressed dir stream: the project's name and code page, and its modules.
// Names are kept as the bytes the stream holds; the project reader converts them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vba {

using Bytes = std::vector<unsigned char>;

struct DirModule {
  Bytes name;                        // in the project's code page
  std::optional<Bytes> unicodeName;  // UTF-16LE, where the stream gives one
  Bytes streamName;                  // in the project's code page
  std::optional<Bytes> unicodeStreamName;
  std::optional<std::uint32_t> sourceOffset;
  bool procedural = true;  // a standard module; else a class, document module or form
  bool readOnly = false;
  bool isPrivate = false;
};

struct DirInfo {
  std::uint32_t sysKind = 0;
  std::uint16_t codePage = 0;
  Bytes projectName;
  std::optional<std::uint16_t> declaredModules;  // the count the stream announces
  std::vector<DirModule> modules;                // each one whose records ended
  std::optional<std::string> problem;            // why the stream could not be read to its end
  bool limitReached = false;                     // the problem is MaxModules, not the bytes
};

// Reads the records of a dir stream. References of every kind and records this reader does not
// use are skipped by their sizes. Never raises: a fault ends the reading with a problem, and the
// modules read before it stay. Modules past `maxModules` end the reading too.
DirInfo ParseDirStream(std::span<const unsigned char> stream, std::size_t maxModules);

}  // namespace vba
