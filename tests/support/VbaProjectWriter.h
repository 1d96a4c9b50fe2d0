// Writes whole VBA projects for tests: the PROJECT stream, VBA/_VBA_PROJECT, VBA/dir with
// references of every kind, and each module's stream (a stand-in performance cache, then the
// compressed source), in a compound file of their own or added to one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CompoundFileWriter.h"

enum class TestModuleKind { Standard, Class, Document, Form };

struct TestModule {
  std::string name{};                           // bytes in the project's code page
  std::optional<std::u16string> unicodeName{};  // written as MODULENAMEUNICODE when given
  std::string streamName{};                     // in the code page; empty: the name
  // The stream's name in the directory and in MODULESTREAMNAMEUNICODE; empty: the Unicode name,
  // else the name, which must then be ASCII.
  std::u16string unicodeStreamName{};
  TestModuleKind kind = TestModuleKind::Standard;
  std::string source{};        // bytes in the project's code page, Attribute lines included
  std::size_t cacheBytes = 0;  // bytes before the compressed source, which MODULEOFFSET skips
  // The bytes after the cache as stored, instead of the compressed source.
  std::optional<std::vector<unsigned char>> storedSource{};
  bool readOnly = false;
  bool isPrivate = false;
  // false: no MODULESTREAMNAMEUNICODE record; the stream is named in the code page only.
  bool unicodeStreamNameRecord = true;
  // The name of the stream's entry in the directory where it differs from the stream name the
  // dir stream gives (in any case, or not at all), as a hostile file may have it.
  std::optional<std::u16string> entryName{};
};

struct TestProject {
  std::string name = "VBAProject";  // bytes in the project's code page
  std::uint16_t codePage = 1252;
  std::vector<TestModule> modules{};
  // The storage that holds PROJECT and VBA: u"" the root (a .dvb file), u"Macros" as in a document.
  std::u16string storage{};
  bool projectStream = true;  // false: no PROJECT stream
  // The PROJECT stream's DPB= holds a password's hash (the project is locked for viewing), else
  // the one 0 byte of no password; each encrypted with this seed, whose bits 1 and 2 say how many
  // ignored bytes follow the project key.
  bool password = false;
  unsigned char protectionSeed = 0x86;
  // The bytes of VBA/dir as stored, instead of the compressed records of DirRecords().
  std::optional<std::vector<unsigned char>> storedDir{};
  // Further streams of the VBA storage, written as modules' streams are but not listed in the dir
  // stream: siblings whose names the format takes for a module's (case duplicates and the like).
  std::vector<TestModule> unlistedStreams{};
};

// The records of the dir stream, before compression.
std::vector<unsigned char> DirRecords(const TestProject& project);
// The text of the PROJECT stream.
std::vector<unsigned char> ProjectText(const TestProject& project);
// The bytes of a module's stream.
std::vector<unsigned char> ModuleStream(const TestModule& module);

// The path of an entry of the project's storage: ProjectPath(project, u"VBA/dir").
std::u16string ProjectPath(const TestProject& project, const std::u16string& path);

void AddVbaProject(CompoundFileWriter& writer, const TestProject& project);
WrittenCompoundFile WriteVbaProject(const TestProject& project, unsigned majorVersion = 3);
