// Well-formed projects, written by the test writer, read back whole: both versions, sources in the
// mini stream and in sectors of their own, every kind of module, Czech names and sources in code
// page 1250, Unicode module names, a project in a storage of a document, a FAT that needs DIFAT
// sectors, and the project that a marker's directory entry names.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/RowName.h"
#include "tests/support/VbaProjectWriter.h"
#include "vba/VbaProject.h"

namespace {

using vba::ModuleKind;

// What ReadProject should return for one module. The stream has a field of its own because it can
// differ from the name, as in the row where Module1 lies in Stream7.
struct ExpectedModule {
  std::string name;
  std::string stream;
  ModuleKind kind;
  std::string source;  // UTF-8
  // Attribute lines at the head are left out: ThisDrawing opens with two of them and has three
  // lines after, so it expects 3.
  std::size_t codeLines;
  std::vector<std::string> autoRun;
};

// Returns void because ASSERT_EQ can only be used in such a function. A failed ASSERT_EQ leaves
// this helper alone, and the calling test runs on.
void ExpectProject(const vba::Project& read, const std::string& name, std::uint16_t codePage,
                   const std::vector<ExpectedModule>& modules, const std::string& row) {
  EXPECT_EQ(read.problem, std::nullopt) << row;
  EXPECT_EQ(read.name, name) << row;
  EXPECT_EQ(read.codePage, codePage) << row;
  // A wrong count has to stop the check here, since the loop indexes both lists with the same
  // number. The other checks are EXPECT_EQ, so one run can show several differing fields.
  ASSERT_EQ(read.modules.size(), modules.size()) << row;
  for (std::size_t at = 0; at < modules.size(); ++at) {
    const vba::Module& module = read.modules[at];
    EXPECT_EQ(module.name, modules[at].name) << row;
    EXPECT_EQ(module.stream, modules[at].stream) << row;
    EXPECT_EQ(module.kind, modules[at].kind) << row << " " << module.name;
    EXPECT_EQ(module.source, modules[at].source) << row << " " << module.name;
    EXPECT_EQ(module.codeLines, modules[at].codeLines) << row << " " << module.name;
    EXPECT_EQ(module.autoRun, modules[at].autoRun) << row << " " << module.name;
  }
}

// The line is part of the source that is read back but counts as no line of code, so a module made
// of it alone expects 0 code lines.
std::string Head(const std::string& name) { return "Attribute VB_Name = \"" + name + "\"\r\n"; }

// A drawing's project: each kind of module, small sources.
TestProject DrawingProject() {
  TestProject project;
  project.name = "DrawingTools";
  // Order matters here: DrawingModules and KeepsTheFlagsOfModules pick the modules by index.
  // Module1 names no kind and relies on the default, which is a standard module.
  project.modules = {
      {.name = "ThisDrawing",
       .kind = TestModuleKind::Document,
       .source = Head("ThisDrawing") +
                 "Attribute VB_Base = \"0{FAB0C0A3-0000-0000-0000-000000000000}\"\r\n"
                 "Private Sub AcadDocument_BeginSave(ByVal FileName As String)\r\n"
                 "    Purge\r\nEnd Sub\r\n",
       .cacheBytes = 333},
      {.name = "Module1",
       .source = Head("Module1") + "Sub AcadStartup()\r\nEnd Sub\r\nSub Purge()\r\nEnd Sub\r\n",
       .readOnly = true},
      {.name = "Layers",
       .kind = TestModuleKind::Class,
       .source = Head("Layers") + "Option Explicit\r\n"},
      {.name = "UserForm1",
       .kind = TestModuleKind::Form,
       .source = Head("UserForm1"),
       .isPrivate = true},
  };
  return project;
}

// Mirrors DrawingProject index by index. Sources come from the same builder, so after a change to
// one only the line count and the autoRun names need mending here. Module1 has four lines of code
// but one autoRun name, because Purge does not run by itself.
std::vector<ExpectedModule> DrawingModules() {
  const TestProject project = DrawingProject();
  return {
      {"ThisDrawing",
       "ThisDrawing",
       ModuleKind::Document,
       project.modules[0].source,
       3,
       {"AcadDocument_BeginSave"}},
      {"Module1", "Module1", ModuleKind::Standard, project.modules[1].source, 4, {"AcadStartup"}},
      {"Layers", "Layers", ModuleKind::Class, project.modules[2].source, 1, {}},
      {"UserForm1", "UserForm1", ModuleKind::Form, project.modules[3].source, 0, {}},
  };
}

// A source of some 20 kB, which with its cache makes a stream in sectors of its own.
std::string LongSource() {
  std::string source = Head("Module1");
  for (int line = 0; line < 500; ++line) {
    // Since 7919 and 1000 share no factor, the 500 numbers all differ: 0, 919, 838, 757 and so on.
    // The product stays below four million, well within an int.
    source += "    Debug.Print " + std::to_string(line * 7919 % 1000) + "\r\n";
  }
  // Standing at the very end, AutoExec is found only if the source is unpacked to its last lines.
  // These two lines and the 500 above make the 502 that the row expects.
  return source + "Sub AutoExec()\r\nEnd Sub\r\n";
}

struct WellFormedProjectRow {
  const char* name;
  TestProject project;
  unsigned version;
  std::vector<ExpectedModule> modules;
};

std::vector<WellFormedProjectRow> WellFormedProjectRows() {
  TestProject big;
  // The 5000 cache bytes alone carry the stream past 4096 bytes, the size from which a compound
  // file keeps a stream in ordinary sectors, however well the source compresses.
  big.modules = {{.name = "Module1", .source = LongSource(), .cacheBytes = 5000},
                 {.name = "Small", .source = Head("Small")}};
  const std::vector<ExpectedModule> bigModules = {
      {"Module1", "Module1", ModuleKind::Standard, LongSource(), 502, {"AutoExec"}},
      {"Small", "Small", ModuleKind::Standard, Head("Small"), 0, {}}};

  TestProject document;
  // Puts the project in a storage below the root, so the reader has to find it there without being
  // told where it is.
  document.storage = u"Macros";
  document.modules = {
      {.name = "ThisDocument",
       .kind = TestModuleKind::Document,
       .source = Head("ThisDocument") + "Private Sub Document_Open()\r\nEnd Sub\r\n"},
      {.name = "NewMacros", .source = Head("NewMacros") + "Sub AutoOpen()\r\nEnd Sub\r\n"}};

  TestProject renamed;
  // The module's name and its stream differ, so a reader that looked for a stream called Module1
  // would find no source.
  renamed.modules = {{.name = "Module1", .streamName = "Stream7", .source = Head("Module1")}};

  // Version 3 files have sectors of 512 bytes and version 4 files of 4096, so the same project is
  // laid out differently and must still read back the same.
  return {
      {"drawing, version 3", DrawingProject(), 3, DrawingModules()},
      {"drawing, version 4", DrawingProject(), 4, DrawingModules()},
      {"sources in sectors, version 3", big, 3, bigModules},
      {"sources in sectors, version 4", big, 4, bigModules},
      {"document's storage",
       document,
       3,
       {{"ThisDocument",
         "ThisDocument",
         ModuleKind::Document,
         document.modules[0].source,
         2,
         {"Document_Open"}},
        {"NewMacros",
         "NewMacros",
         ModuleKind::Standard,
         document.modules[1].source,
         2,
         {"AutoOpen"}}}},
      {"stream named apart",
       renamed,
       3,
       {{"Module1", "Stream7", ModuleKind::Standard, Head("Module1"), 0, {}}}},
  };
}

// GoogleTest finds this overload through the row's namespace and prints the name; without it a
// failure would show the row as raw bytes.
void PrintTo(const WellFormedProjectRow& row, std::ostream* out) { *out << row.name; }

class WellFormedProject : public testing::TestWithParam<WellFormedProjectRow> {};

TEST_P(WellFormedProject, IsReadWhole) {
  const WellFormedProjectRow& row = GetParam();
  const auto file = WriteVbaProject(row.project, row.version);
  // Name and code page are taken from the project that was written, so rows that set neither are
  // checked against the writer's defaults.
  ExpectProject(vba::ReadProject(file.bytes), row.project.name, row.project.codePage, row.modules,
                row.name);
}

INSTANTIATE_TEST_SUITE_P(Rows, WellFormedProject, testing::ValuesIn(WellFormedProjectRows()),
                         [](const testing::TestParamInfo<WellFormedProjectRow>& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, while the rows have blanks and commas.
                           return RowName(info.param.name);
                         });

TEST(ReadProject, ConvertsCzechNamesAndSourcesFromCodePage1250) {
  TestProject project;
  // The byte FD is the same letter in code pages 1250 and 1252, so this name cannot tell them
  // apart. The module name below can: E8 is U+010D in 1250 but U+00E8 in 1252.
  project.name = "V\xFDkresy";  // Výkresy
  project.codePage = 1250;
  // Some literals are split because a hex escape takes in every hex digit that follows: E8 before
  // "et" would swallow the e, and 9D before "astn" the a.
  project.modules = {
      // Named in both forms: the Unicode one is shown.
      {.name = "V\xFDpo\xE8"
               "et",
       .unicodeName = u"V\u00FDpo\u010Det",
       .source = "Attribute VB_Name = \"V\xFDpo\xE8"
                 "et\"\r\n"
                 "' P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2\r\n"
                 "MsgBox \"\x8A\x9D"
                 "astn\xE9 \xE8\xEDslo\"\r\n"},
      // Named in the code page alone, as older projects are.
      {.name = "Kreslen\xED",
       .unicodeStreamName = u"Kreslen\u00ED",
       .kind = TestModuleKind::Document,
       .source = "Attribute VB_Name = \"Kreslen\xED\"\r\n"},
  };
  const auto file = WriteVbaProject(project);
  ExpectProject(vba::ReadProject(file.bytes), "V\u00FDkresy", 1250,
                {{"V\u00FDpo\u010Det",
                  "V\u00FDpo\u010Det",
                  ModuleKind::Standard,
                  "Attribute VB_Name = \"V\u00FDpo\u010Det\"\r\n"
                  "' P\u0159\u00EDli\u0161 \u017Elu\u0165ou\u010Dk\u00FD k\u016F\u0148\r\n"
                  "MsgBox \"\u0160\u0165astn\u00E9 \u010D\u00EDslo\"\r\n",
                  2,
                  {}},
                 {"Kreslen\u00ED",
                  "Kreslen\u00ED",
                  ModuleKind::Document,
                  "Attribute VB_Name = \"Kreslen\u00ED\"\r\n",
                  0,
                  {}}},
                "Czech");
}

TEST(ReadProject, PrefersTheUnicodeNameOfAModule) {
  TestProject project;
  // Code page 1252 has no such characters, hence the question mark in the narrow name. The source
  // says M, which shows that the module's name is not taken from its VB_Name line.
  project.modules = {{.name = "Module?", .unicodeName = u"\u6A21\u584A", .source = Head("M")}};
  const auto file = WriteVbaProject(project);
  ExpectProject(vba::ReadProject(file.bytes), "VBAProject", 1252,
                {{"\u6A21\u584A", "\u6A21\u584A", ModuleKind::Standard, Head("M"), 0, {}}},
                "Unicode");
}

TEST(ReadProject, ReadsAProjectBesideAFatThatNeedsDifatSectors) {
  CompoundFileWriter writer;
  // With 512-byte sectors the header lists 109 FAT sectors of 128 entries each, enough for 109 *
  // 128 * 512 = 7,143,424 bytes. The filler is larger, so the list must go on in DIFAT sectors.
  writer.AddStream(u"Filler", std::vector<unsigned char>(7500000, 0x5A));
  AddVbaProject(writer, DrawingProject());
  const auto file = writer.Write();
  // Guards the premise: if the writer's layout changed and needed no DIFAT sector, the test would
  // pass without testing anything.
  ASSERT_FALSE(file.difatSectors.empty());
  ExpectProject(vba::ReadProject(file.bytes), "DrawingTools", 1252, DrawingModules(), "DIFAT");
}

TEST(ReadProject, ReadsTheProjectWhoseEntryTheMarkerNames) {
  TestProject first = DrawingProject();
  first.storage = u"First";
  TestProject second;
  second.name = "Second";
  second.storage = u"Other";
  second.modules = {{.name = "Only", .source = Head("Only") + "Sub AutoClose()\r\nEnd Sub\r\n"}};
  CompoundFileWriter writer(4);
  AddVbaProject(writer, first);
  AddVbaProject(writer, second);
  const auto file = writer.Write();

  // With no entry given, the project in First is the one read.
  EXPECT_EQ(vba::ReadProject(file.bytes).name, "DrawingTools");
  // The stream, the VBA storage and the project's own storage must all lead to the same project,
  // so the reader has to work from any of the three levels.
  for (const auto& path : {u"Other/VBA/_VBA_PROJECT", u"Other/VBA", u"Other"}) {
    const vba::Project read = vba::ReadProject(file.bytes, file.EntryOffset(path));
    EXPECT_EQ(read.problem, std::nullopt);
    EXPECT_EQ(read.name, "Second");
    // Leaves the test before modules[0] is touched in an empty list.
    ASSERT_EQ(read.modules.size(), 1U);
    EXPECT_EQ(read.modules[0].autoRun, std::vector<std::string>{"AutoClose"});
  }
  // Naming an entry of First gives the first project again, so the result follows the entry and is
  // not merely the project that the default passes over.
  EXPECT_EQ(vba::ReadProject(file.bytes, file.EntryOffset(u"First/VBA/_VBA_PROJECT")).name,
            "DrawingTools");
}

TEST(ReadProject, KeepsTheFlagsOfModules) {
  const auto file = WriteVbaProject(DrawingProject());
  const vba::Project read = vba::ReadProject(file.bytes);
  ASSERT_EQ(read.modules.size(), 4U);
  // Equals the module's cacheBytes, since the source starts right after the cache in the stream.
  EXPECT_EQ(read.modules[0].sourceOffset, 333U);
  // Module1 is only read-only and UserForm1 only private, so checking both flags on both modules
  // would reveal a swap.
  EXPECT_TRUE(read.modules[1].readOnly);
  EXPECT_FALSE(read.modules[1].isPrivate);
  EXPECT_TRUE(read.modules[3].isPrivate);
  EXPECT_FALSE(read.modules[3].readOnly);
}

}  // namespace
