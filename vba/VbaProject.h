// What the project reader offers: the modules of a VBA project read out of an OLE compound file,
// the file given as bytes. The bytes are an attacker's: nothing here trusts a size, an offset or a
// chain read from them, and every fault ends as the project's `problem`, never as a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vba {

enum class ModuleKind { Standard, Class, Document, Form };

struct Module {
  std::string name;    // as the project names it, in UTF-8
  std::string stream;  // the name of its stream in the VBA storage, in UTF-8
  ModuleKind kind = ModuleKind::Standard;
  std::uint32_t sourceOffset = 0;    // where the compressed source starts in the stream
  std::string source;                // the whole source in UTF-8, its Attribute lines included
  std::size_t codeLines = 0;         // the source's lines after the Attribute lines at its head
  std::vector<std::string> autoRun;  // procedures that run without being called, in source order
};

struct Project {
  std::string name;  // in UTF-8
  std::uint16_t codePage = 0;
  std::vector<Module> modules;  // what could be read, in the order of the project's dir stream
  std::optional<std::string> problem;  // why the project could not be read whole, else none
};

// Whether `bytes` begin with a compound file whose directory holds an entry that starts at
// `entryOffset`, an offset into `bytes`.
bool DirectoryHasEntryAt(std::span<const unsigned char> bytes, std::uint64_t entryOffset);

// Reads the VBA project of the compound file that begins at bytes[0]. The project is the storage
// that holds the _VBA_PROJECT stream whose directory entry starts at `markerEntryOffset` when one
// is given (an offset into `bytes`), else the first such storage in the directory.
Project ReadProject(std::span<const unsigned char> bytes,
                    std::optional<std::uint64_t> markerEntryOffset = {});

}  // namespace vba
