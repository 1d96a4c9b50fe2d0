// Damaged and hostile projects: each ends in a problem that says what is wrong, with the modules
// that could be read before it, and never in a crash, a hang or a read outside the file.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/OvbaCompressor.h"
#include "tests/support/RowName.h"
#include "tests/support/VbaProjectWriter.h"
#include "vba/VbaProject.h"

namespace {

using Bytes = std::vector<unsigned char>;

std::string Head(const std::string& name) { return "Attribute VB_Name = \"" + name + "\"\r\n"; }

TestProject ThreeModules() {
  TestProject project;
  project.modules = {
      {.name = "ThisDrawing", .kind = TestModuleKind::Document, .source = Head("ThisDrawing")},
      {.name = "Module1", .source = Head("Module1") + "Sub AutoOpen()\r\nEnd Sub\r\n"},
      {.name = "Module2", .source = Head("Module2") + "' the last\r\n"},
  };
  return project;
}

// A container of chunks that each expand from 6 bytes to 4096.
Bytes ExpandingContainer(std::size_t chunks) {
  Bytes container = {0x01};
  for (std::size_t at = 0; at < chunks; ++at) {
    container.insert(container.end(), {0x03, 0xB0, 0x02, 'a', 0xFC, 0x0F});
  }
  return container;
}

// Where the records of the module `name` begin in the dir stream.
std::size_t ModuleRecordsAt(const Bytes& records, const std::string& name) {
  Bytes id = {0x19, 0x00, static_cast<unsigned char>(name.size()), 0, 0, 0};
  id.insert(id.end(), name.begin(), name.end());
  const auto found = std::search(records.begin(), records.end(), id.begin(), id.end());
  return static_cast<std::size_t>(found - records.begin());
}

struct Case {
  const char* name;
  std::function<Bytes()> file;
  std::string problem;
  std::vector<std::string> modules;  // the modules listed, read whole or not
};

std::vector<Case> HostileProjectRows() {
  const std::vector<std::string> all = {"ThisDrawing", "Module1", "Module2"};
  const Bytes records = DirRecords(ThreeModules());
  const std::size_t module1At = ModuleRecordsAt(records, "Module1");
  const std::size_t module2At = ModuleRecordsAt(records, "Module2");
  const auto sample = WriteVbaProject(ThreeModules());
  const std::string vbaEntry = std::to_string(sample.entries.at(u"VBA"));
  return {
      {"no compound file",
       [] { return Bytes(4096, 0x20); },
       "no compound file signature at byte 0",
       {}},
      {"no project",
       [] {
         CompoundFileWriter writer;
         writer.AddStream(u"Data", Bytes(100, 1));
         return writer.Write().bytes;
       },
       "the compound file holds no _VBA_PROJECT stream",
       {}},
      {"no dir stream",
       [] {
         CompoundFileWriter writer;
         writer.AddStream(u"VBA/_VBA_PROJECT", Bytes(7, 0));
         return writer.Write().bytes;
       },
       "the VBA storage holds no dir stream",
       {}},
      {"dir stream that expands without end",
       [] {
         TestProject project = ThreeModules();
         project.storedDir = ExpandingContainer(300);  // 1.2 MB from 1.8 kB
         return WriteVbaProject(project).bytes;
       },
       "dir stream: decompressed data exceeds the limit of 1048576 bytes",
       {}},
      {"dir stream cut inside the second module",
       [] {
         TestProject project = ThreeModules();
         Bytes cut = DirRecords(project);
         cut.resize(ModuleRecordsAt(cut, "Module1") + 9);
         project.storedDir = CompressContainer(cut);
         return WriteVbaProject(project).bytes;
       },
       "dir stream record 0x0019 at byte " + std::to_string(module1At) +
           " declares 7 bytes; 3 are left",
       {"ThisDrawing"}},
      {"dir stream with a record larger than the stream",
       [] {
         TestProject project = ThreeModules();
         Bytes damaged = DirRecords(project);
         damaged[ModuleRecordsAt(damaged, "Module2") + 5] = 0x7F;  // a size of some 2 GB
         project.storedDir = CompressContainer(damaged);
         return WriteVbaProject(project).bytes;
       },
       "dir stream record 0x0019 at byte " + std::to_string(module2At) +
           " declares 2130706439 bytes; " + std::to_string(records.size() - module2At - 6) +
           " are left",
       {"ThisDrawing", "Module1"}},
      {"unknown code page",
       [] {
         TestProject project = ThreeModules();
         project.codePage = 12345;
         project.modules[2].source += "' \xE9t\xE9\r\n";
         return WriteVbaProject(project).bytes;
       },
       "code page 12345 is not known to the system", all},
      {"module name with control characters",
       [] {
         TestProject project = ThreeModules();
         project.modules[1].name = "Mod\x01le";
         project.modules[1].streamName = "Module1";
         return WriteVbaProject(project).bytes;
       },
       "the name of module 2 holds control characters",
       {"ThisDrawing", "Mod\uFFFDle", "Module2"}},
      {"module name that is not UTF-16",
       [] {
         TestProject project = ThreeModules();
         project.modules[1].unicodeName = u"Mod\xD800le";
         project.modules[1].unicodeStreamName = u"Module1";
         return WriteVbaProject(project).bytes;
       },
       "the name of module 2 is not text in UTF-16",
       {"ThisDrawing", "Mod\uFFFDle", "Module2"}},
      {"module name that is not text in its code page",
       [] {
         TestProject project = ThreeModules();
         project.codePage = 65001;
         project.modules[0].name = "This\xC3";
         project.modules[0].streamName = "ThisDrawing";
         return WriteVbaProject(project).bytes;
       },
       "the name of module 1 is not text in code page 65001",
       {"This\uFFFD", "Module1", "Module2"}},
      {"module stream missing",
       [] {
         TestProject project = ThreeModules();
         CompoundFileWriter writer;
         TestProject listed = project;
         listed.modules.pop_back();
         listed.storedDir = CompressContainer(DirRecords(project));
         AddVbaProject(writer, listed);
         return writer.Write().bytes;
       },
       "module Module2: the VBA storage holds no stream named Module2", all},
      {"source offset past its stream",
       [] {
         TestProject project = ThreeModules();
         TestProject claimed = project;
         claimed.modules[0].cacheBytes = 100000;
         project.storedDir = CompressContainer(DirRecords(claimed));
         return WriteVbaProject(project).bytes;
       },
       "module ThisDrawing: its source offset 100000 lies past the end of its " +
           std::to_string(ModuleStream(ThreeModules().modules[0]).size()) + "-byte stream",
       all},
      {"source that expands without end",
       [] {
         TestProject project = ThreeModules();
         project.modules[1].storedSource = ExpandingContainer(1100);
         return WriteVbaProject(project).bytes;
       },
       "module Module1: decompressed data exceeds the limit of 4194304 bytes", all},
      {"sources that together pass the project's limit",
       [] {
         TestProject project;
         for (int at = 1; at <= 5; ++at) {
           project.modules.push_back(
               {.name = "Big" + std::to_string(at), .storedSource = ExpandingContainer(900)});
         }
         return WriteVbaProject(project).bytes;
       },
       "module Big5: the project's sources exceed the limit of 16777216 bytes",
       {"Big1", "Big2", "Big3", "Big4", "Big5"}},
      {"source that breaks the format",
       [] {
         TestProject project = ThreeModules();
         project.modules[2].storedSource = Bytes{0x01, 0x02, 0xB0, 0x01, 0x00, 0x00};
         return WriteVbaProject(project).bytes;
       },
       "module Module2: copy token at byte 4 reaches 1 bytes back; its view has 0", all},
      {"module stream whose chain loops",
       [] {
         TestProject project = ThreeModules();
         project.modules[0].cacheBytes = 6000;  // the only stream in sectors: from sector 0
         auto file = WriteVbaProject(project);
         const std::uint32_t start = file.StartSector(u"VBA/ThisDrawing");
         file.Put32(file.FatEntryOffset(start + 2), start);
         return file.bytes;
       },
       "module ThisDrawing: sector chain of the stream ThisDrawing loops back to sector 0", all},
      {"storage that holds itself",
       [] {
         auto file = WriteVbaProject(ThreeModules());
         file.Put32(file.EntryOffset(u"VBA") + 0x4C, file.entries.at(u"VBA"));
         return file.bytes;
       },
       "directory entry " + vbaEntry + " links back to entry " + vbaEntry,
       {}},
      {"no PROJECT stream",
       [] {
         TestProject project = ThreeModules();
         project.projectStream = false;
         return WriteVbaProject(project).bytes;
       },
       "no PROJECT stream beside the VBA storage: document modules and forms are shown as "
       "classes",
       all},
      {"file cut before its FAT",
       [] {
         auto file = WriteVbaProject(ThreeModules());
         file.bytes.resize(file.SectorOffset(file.fatSectors.front()));
         return file.bytes;
       },
       "FAT sector " + std::to_string(sample.fatSectors.front()) + " lies outside the file's " +
           std::to_string(sample.fatSectors.front()) + " sectors",
       {}},
  };
}

void PrintTo(const Case& row, std::ostream* out) { *out << row.name; }

class HostileProject : public testing::TestWithParam<Case> {};

TEST_P(HostileProject, EndsInAProblem) {
  const Case& test = GetParam();
  const Bytes bytes = test.file();
  const vba::Project project = vba::ReadProject(bytes);
  ASSERT_TRUE(project.problem) << test.name;
  EXPECT_EQ(*project.problem, test.problem) << test.name;
  std::vector<std::string> names;
  for (const vba::Module& module : project.modules) {
    names.push_back(module.name);
  }
  EXPECT_EQ(names, test.modules) << test.name;
}

INSTANTIATE_TEST_SUITE_P(Rows, HostileProject, testing::ValuesIn(HostileProjectRows()),
                         [](const testing::TestParamInfo<Case>& info) {
                           return RowName(info.param.name);
                         });

// A project whose dir stream lists `count` modules, M1 to Mcount, that all name the stream of the
// one module the project holds, `shared`.
Bytes SharedStreamProject(std::size_t count, const TestModule& shared) {
  TestProject listed;
  for (std::size_t at = 1; at <= count; ++at) {
    listed.modules.push_back({.name = "M" + std::to_string(at), .streamName = shared.name});
  }
  TestProject project;
  project.modules = {shared};
  project.storedDir = CompressContainer(DirRecords(listed));
  return WriteVbaProject(project).bytes;
}

TEST(ReadProject, BoundsTheWorkOfDirStreamsThatListManyModules) {
  const TestModule small{.name = "Shared", .source = Head("Shared") + "Sub AutoExec()\r\n"};
  const vba::Project many = vba::ReadProject(SharedStreamProject(vba::MaxModules + 1, small));
  EXPECT_EQ(many.problem, "dir stream lists more than 4096 modules; the rest are not read");
  ASSERT_EQ(many.modules.size(), vba::MaxModules);
  EXPECT_EQ(many.modules.back().autoRun, std::vector<std::string>{"AutoExec"});

  // Chunks that expand to nothing: each module decompresses all 9 MB of its stream.
  Bytes empty = {0x01};
  for (std::size_t at = 0; at < 3000000; ++at) {
    empty.insert(empty.end(), {0x00, 0xB0, 0x00});
  }
  const TestModule endless{.name = "Shared", .storedSource = empty};
  const vba::Project decompressed = vba::ReadProject(SharedStreamProject(5, endless));
  EXPECT_EQ(decompressed.problem,
            "module M4: the project's compressed sources exceed the limit of 33554432 bytes");
  EXPECT_EQ(decompressed.modules.size(), 5U);

  // Entries of other modules that name the sectors of the first one.
  TestProject project;
  for (int at = 1; at <= 5; ++at) {
    project.modules.push_back({.name = "Module" + std::to_string(at),
                               .source = Head("Module" + std::to_string(at)),
                               .cacheBytes = at == 1 ? 30000U : 0U});
  }
  auto file = WriteVbaProject(project);
  for (int at = 2; at <= 5; ++at) {
    const std::u16string path = u"VBA/Module" + std::u16string(1, char16_t(u'0' + at));
    file.Put32(file.EntryOffset(path) + 0x74, file.StartSector(u"VBA/Module1"));
    file.Put32(file.EntryOffset(path) + 0x78, file.Get32(file.EntryOffset(u"VBA/Module1") + 0x78));
  }
  const vba::Project shared = vba::ReadProject(file.bytes);
  EXPECT_EQ(shared.problem,
            "module Module2: the modules' streams together hold more than the "
            "file's " +
                std::to_string(file.bytes.size()) + " bytes");
  EXPECT_EQ(shared.modules.size(), 5U);
}

// Modules' streams are looked up by the names the dir stream stores, compared as the compound
// file compares names; where two entries could be meant, or the two forms of the name disagree,
// the project says so and is never taken for an empty one.
struct StreamNameCase {
  const char* what;
  std::function<TestProject()> project;
  std::vector<std::string> autoRun;  // of the one module
  std::optional<std::string> problem;
};

void PrintTo(const StreamNameCase& row, std::ostream* out) { *out << row.what; }

class HostileStreamNames : public testing::TestWithParam<StreamNameCase> {};

const std::string Harmless = "' nothing\r\n";
const std::string Harmful = "Sub AutoOpen()\r\n  Shell \"cmd /c del *.dwg\"\r\nEnd Sub\r\n";

TestModule NamedModule(const std::string& name, const std::string& code) {
  return {.name = name, .source = Head(name) + code};
}

TestProject OneModule(TestModule module, std::vector<TestModule> unlisted = {}) {
  TestProject project;
  project.modules = {std::move(module)};
  project.unlistedStreams = std::move(unlisted);
  return project;
}

TEST_P(HostileStreamNames, AreReadByTheStoredName) {
  const StreamNameCase& row = GetParam();
  const vba::Project project = vba::ReadProject(WriteVbaProject(row.project()).bytes);
  ASSERT_EQ(project.modules.size(), 1U) << project.problem.value_or("");
  EXPECT_EQ(project.modules[0].autoRun, row.autoRun);
  EXPECT_EQ(project.problem, row.problem);
}

TestModule WithEntry(TestModule module, std::u16string entry) {
  module.entryName = std::move(entry);
  return module;
}

TestModule WithUnicode(TestModule module, std::u16string name) {
  module.unicodeName = name;
  module.unicodeStreamName = std::move(name);
  return module;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HostileStreamNames,
    testing::Values(
        StreamNameCase{"case duplicate, the one named harmless",
                       [] {
                         return OneModule(NamedModule("Mod", Harmless),
                                          {WithEntry(NamedModule("MOD", Harmful), u"MOD")});
                       },
                       {},
                       "module Mod: 2 entries of the VBA storage bear its stream's name as the "
                       "compound file compares names (Mod, MOD): which one is meant cannot be "
                       "told; the source shown is that of Mod"},
        StreamNameCase{"case duplicate, the one named harmful",
                       [] {
                         return OneModule(NamedModule("MOD", Harmful),
                                          {WithEntry(NamedModule("Mod", Harmless), u"Mod")});
                       },
                       {"AutoOpen"},
                       "module MOD: 2 entries of the VBA storage bear its stream's name as the "
                       "compound file compares names (MOD, Mod): which one is meant cannot be "
                       "told; the source shown is that of MOD"},
        StreamNameCase{"stream in another case",
                       [] {
                         TestModule module = NamedModule("Module1", Harmful);
                         module.streamName = "MODULE1";
                         return OneModule(WithEntry(module, u"module1"));
                       },
                       {"AutoOpen"},
                       std::nullopt},
        StreamNameCase{"Czech stream name in another case",
                       [] {
                         TestModule module =
                             WithUnicode(NamedModule("Kreslen\xED", Harmful), u"Kreslen\u00ED");
                         TestProject project = OneModule(WithEntry(module, u"KRESLEN\u00CD"));
                         project.codePage = 1250;
                         return project;
                       },
                       {"AutoOpen"},
                       std::nullopt},
        StreamNameCase{"stream named in the code page only",
                       [] {
                         TestModule module = NamedModule("Kreslen\xED", Harmful);
                         module.unicodeStreamNameRecord = false;
                         TestProject project = OneModule(WithEntry(module, u"Kreslen\u00ED"));
                         project.codePage = 1250;
                         return project;
                       },
                       {"AutoOpen"},
                       std::nullopt},
        StreamNameCase{"control character, beside U+FFFD",
                       [] {
                         return OneModule(NamedModule("ThisDrawing\x01", Harmful),
                                          {WithEntry(NamedModule("ThisDrawing", Harmless),
                                                     u"ThisDrawing\uFFFD")});
                       },
                       {"AutoOpen"},
                       "the name of module 1 holds control characters"},
        StreamNameCase{"lone surrogates, the named one harmful",
                       [] {
                         return OneModule(WithUnicode(NamedModule("Mod?", Harmful), u"Mod\xDC00"),
                                          {WithEntry(NamedModule("Mod?", Harmless), u"Mod\xD800")});
                       },
                       {"AutoOpen"},
                       "the name of module 1 is not text in UTF-16"},
        StreamNameCase{"lone surrogates, the named one harmless",
                       [] {
                         return OneModule(WithUnicode(NamedModule("Mod?", Harmless), u"Mod\xD800"),
                                          {WithEntry(NamedModule("Mod?", Harmful), u"Mod\xDC00")});
                       },
                       {},
                       "the name of module 1 is not text in UTF-16"},
        StreamNameCase{"code page and UTF-16 forms name different streams",
                       [] {
                         TestModule module = NamedModule("Good", Harmless);
                         module.streamName = "Evil";
                         module.unicodeStreamName = u"Good";
                         return OneModule(module,
                                          {WithEntry(NamedModule("Evil", Harmful), u"Evil")});
                       },
                       {},
                       "module Good: its stream name in code page 1252 (Evil) and in UTF-16 "
                       "(Good) name different entries"}),
    [](const testing::TestParamInfo<StreamNameCase>& info) { return RowName(info.param.what); });

}  // namespace
