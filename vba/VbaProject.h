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

#include "vba/Problem.h"
#include "vba/findings/Findings.h"

namespace vba {

// Limits on what decompression may produce, fixed before it starts. Each chunk of a compressed
// container expands to at most 4096 bytes, but the chunks are as many as the bytes allow, and a
// chunk of a few bytes may expand to 4096: a container can grow about 700-fold. The limits are far
// above what real projects hold (a dir stream of a few kilobytes, modules of some hundred
// kilobytes of text) and keep one project's memory within some tens of MiB: the sources in UTF-8
// are at most three times their bytes.
inline constexpr std::size_t MaxDirStreamBytes = std::size_t{1} << 20;       // 1 MiB
inline constexpr std::size_t MaxModuleSourceBytes = std::size_t{4} << 20;    // 4 MiB a module
inline constexpr std::size_t MaxProjectSourceBytes = std::size_t{16} << 20;  // 16 MiB in all
// The work of one project is bounded too, however many modules its dir stream lists: the
// compressed sources decompressed add up to twice MaxProjectSourceBytes at most (compressed text
// is at worst a little larger than the text), each stream is read once, and the streams read add
// up to no more than the file (streams of a sound file share no sectors). Real projects hold tens
// of modules; a dir stream that lists more than MaxModules is not read past them.
inline constexpr std::size_t MaxModules = 4096;

enum class ModuleKind { Standard, Class, Document, Form };

struct Module {
  std::string name;    // as the project names it, in UTF-8
  std::string stream;  // the name of its stream in the VBA storage, in UTF-8
  ModuleKind kind = ModuleKind::Standard;
  std::uint32_t sourceOffset = 0;  // where the compressed source starts in the stream
  std::string source;              // the whole source in UTF-8, its Attribute lines included
  // The source's lines after the Attribute lines at its head, blank lines and comments included; a
  // line break at the very end starts no further line, and an empty source has none.
  std::size_t codeLines = 0;
  // Procedures that run without being called, in source order, as the source spells them: the
  // macros AutoExec, AutoOpen, AutoClose, AutoNew, AutoExit, Auto_Open, Auto_Close and AcadStartup
  // in any module; the event handlers AcadDocument_*, AcadApplication_*, Document_Open,
  // Document_Close, Document_New, Workbook_Open and Workbook_BeforeClose in any module but a
  // standard one (events are bound only in document modules, classes and forms).
  std::vector<std::string> autoRun;
  bool readOnly = false;          // the project marks the module read-only
  bool isPrivate = false;         // the project marks it private to the project
  std::vector<Finding> findings;  // what its code does, in source order (vba/findings)
};

struct Project {
  std::string name;  // in UTF-8
  std::uint16_t codePage = 0;
  std::vector<Module> modules;  // what could be read, in the order of the project's dir stream
  // The PROJECT stream says the project is locked with a password: its owner did not want it seen.
  bool locked = false;
  // The procedures that run by themselves and reach a finding that acts, in module order.
  std::vector<Reach> reaches;
  // Why the project could not be read whole, else none. Of several faults the first is told. A
  // module whose source could not be read whole is still listed, with what could be read.
  std::optional<std::string> problem;
  // Every problem met, in the order met: `problem` is the first one's message.
  std::vector<Problem> problems;
};

// A project read at a directory entry, and whether the entry was there to read it from.
struct ProjectAt {
  // The compound file could be parsed and its directory holds an entry in use at the offset, or,
  // where no offset was given, a _VBA_PROJECT stream.
  bool entryFound = false;
  Project project;
};

// Whether `bytes` begin with a compound file whose directory holds an entry in use (a storage or
// a stream) that starts at `entryOffset`, an offset into `bytes`.
bool DirectoryHasEntryAt(std::span<const unsigned char> bytes, std::uint64_t entryOffset);

// Reads the VBA project of the compound file that begins at bytes[0]. The project is the storage
// that holds the _VBA_PROJECT stream whose directory entry starts at `markerEntryOffset` when one
// is given (an offset into `bytes`), else the first such storage in the directory. An entry at
// `markerEntryOffset` that is a storage stands for the project whose storage it is, or whose VBA
// storage it is (as "_VBA_PROJECT_CUR" in a workbook). Names and sources are converted from the
// project's code page; an unknown code page keeps ASCII and shows U+FFFD for every other byte.
Project ReadProject(std::span<const unsigned char> bytes,
                    std::optional<std::uint64_t> markerEntryOffset = {});
// ReadProject, and whether the compound file's directory holds an entry in use at
// `markerEntryOffset` (DirectoryHasEntryAt), from one parse of the file.
ProjectAt ReadProjectAt(std::span<const unsigned char> bytes,
                        std::optional<std::uint64_t> markerEntryOffset);

}  // namespace vba
