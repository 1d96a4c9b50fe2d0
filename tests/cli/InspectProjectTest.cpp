// --inspect on projects the tests write themselves, in each layout a project is found in: a
// .dvb file, a section of a drawing of the 2004 format, a storage of an Office document, and
// standard input; damaged projects; JSON; --source.
#include "ParsedJsonLines.h"
#include "tests/support/Drawing2004Writer.h"
#include "tests/support/VbaProjectWriter.h"

namespace {

using Json = nlohmann::json;

class InspectProjectTest : public VbascanTest {};

std::string Text(const std::vector<unsigned char>& bytes) { return {bytes.begin(), bytes.end()}; }

// A Czech project, its names and sources in code page 1250: a document module with an event
// handler, a standard module with an auto macro, and a class without code.
TestProject CzechProject() {
  TestProject project;
  project.name = "V\xFDkresy";  // "Výkresy"
  project.codePage = 1250;
  project.modules = {
      {.name = "ThisDrawing",
       .kind = TestModuleKind::Document,
       .source = "Attribute VB_Name = \"ThisDrawing\"\r\n"
                 "Private Sub AcadDocument_BeginSave(ByVal FileName As String)\r\n"
                 "    Ulo\x9E\x69t\r\n"  // "Uložit"
                 "End Sub\r\n"},
      {.name = "V\xFDpo\xE8\x65t",  // "Výpočet"
       .unicodeName = u"V\u00FDpo\u010Det",
       .source = "Attribute VB_Name = \"V\xFDpo\xE8\x65t\"\r\n"
                 "' Spo\xE8\xEDt\xE1 plochu\r\n"  // "' Spočítá plochu"
                 "Sub AutoOpen()\r\n"
                 "End Sub\r\n",
       .cacheBytes = 300},
      {.name = "Trida1",
       .kind = TestModuleKind::Class,
       .source = "Attribute VB_Name = \"Trida1\"\r\n"},
  };
  return project;
}

// The lines --inspect prints for CzechProject() whose compound file starts at `offset`.
std::string CzechProjectLines(std::uint64_t offset) {
  return "\tproject: Výkresy, code page 1250, at offset " + std::to_string(offset) +
         "\n"
         "\tlevel: notice (nothing found)\n"
         "\tmodule: ThisDrawing (document), 3 lines of code\n"
         "\tmodule: Výpočet (standard), 3 lines of code\n"
         "\tmodule: Trida1 (class), 0 lines of code\n"
         "\tauto-run: AcadDocument_BeginSave in ThisDrawing\n"
         "\tauto-run: AutoOpen in Výpočet\n";
}

// The first 0x80 bytes of a drawing's header of the 2004 format or later, the project's section
// announced at `projectSection`.
std::string Header2004(const std::string& version, std::uint32_t projectSection) {
  std::string header(0x80, '\0');
  header.replace(0, version.size(), version);
  for (std::size_t index = 0; index < 4; ++index) {
    header[0x24 + index] = static_cast<char>(projectSection >> (8 * index));
  }
  return header;
}

// A drawing of the 2004 format as the format lays it out: the project's compound file after the
// 16-byte prefix of its section, in pages, beside another section's page and a free gap.
WrittenDrawing2004 Drawing2004(const std::string& compoundFile,
                               DrawingDamage2004 damage = DrawingDamage2004::None) {
  return WriteDrawing2004(
      {.project = {compoundFile.begin(), compoundFile.end()}, .damage = damage});
}

TEST_F(InspectProjectTest, FindsTheProjectInADvbADrawingAnOfficeDocumentAndStandardInput) {
  const std::string dvb = Text(WriteVbaProject(CzechProject()).bytes);
  Write("projekt.dvb", dvb);
  const WrittenDrawing2004 drawing = Drawing2004(dvb);
  Write("výkres.dwg", Text(drawing.bytes));
  // A drawing of the 2000 format: the project inside an object, here on an odd offset.
  const std::string header2000 = "AC1015" + std::string(0x7A, '\0');
  Write("zdi.dwg", header2000 + CleanBytes(0x1235 - header2000.size()) + dvb + CleanBytes(900));
  // A document of the 97-2003 kind: the project in its storage "Macros", beside the document
  // and an embedded object, a compound file of its own. The writer puts that object first, so
  // its signature is the one nearest before the marker, on the same grid of 128 bytes: it is
  // tried first and refused, as its directory does not hold the entry.
  CompoundFileWriter embedded;
  embedded.AddStream(u"Contents", std::vector<unsigned char>(5000, 0x41));
  CompoundFileWriter document;
  document.AddStream(u"Embedded", embedded.Write().bytes);
  document.AddStream(u"WordDocument", std::vector<unsigned char>(6000, 0x20));
  TestProject inDocument = CzechProject();
  inDocument.storage = u"Macros";
  AddVbaProject(document, inDocument);
  Write("dopis.doc", Text(document.Write().bytes));

  const ProcessResult run =
      Run({"--inspect", "projekt.dvb", "výkres.dwg", "zdi.dwg", "dopis.doc", "--no-summary"});
  EXPECT_EQ(run.exitStatus, 1) << run.Describe();
  EXPECT_EQ(run.output,
            "projekt.dvb: macros\n" + CzechProjectLines(0) +
                "výkres.dwg: macros\n"
                "\tdrawing: AC1018, the 2004 format; its header announces a project section\n" +
                CzechProjectLines(drawing.compoundFileAt) +
                "zdi.dwg: macros\n"
                "\tdrawing: AC1015, the 2000 format\n" +
                CzechProjectLines(0x1235) + "dopis.doc: macros\n" + CzechProjectLines(0))
      << run.Describe();

  // Standard input is not read twice: what the scan read is kept, and the rest read on.
  ProcessRequest request;
  // A stream has no page map to read: the project, in one page, is read around the marker.
  request.standardInput = Text(drawing.bytes);
  const ProcessResult piped = Run({"--inspect", "-"}, request);
  EXPECT_EQ(piped.exitStatus, 1) << piped.Describe();
  EXPECT_EQ(piped.output,
            "-: macros\n"
            "\tdrawing: AC1018, the 2004 format; its header announces a project section\n" +
                CzechProjectLines(drawing.compoundFileAt))
      << piped.Describe();
}

TEST_F(InspectProjectTest, AProjectFromAPipeIsReadAsFarAsItsCompoundFileWithoutWaitingForTheEnd) {
  // The writer keeps the pipe open after the bytes: the project is read from what its compound
  // file's FAT marks in use, not from the size its header could map.
  CompoundFileWriter large;
  large.AddStream(u"Data", std::vector<unsigned char>(std::size_t{8} << 20U, 0x41));
  AddVbaProject(large, CzechProject());
  const WrittenCompoundFile withDifat = large.Write();
  ASSERT_FALSE(withDifat.difatSectors.empty());  // more FAT sectors than the header lists
  const struct {
    const char* name;
    std::string bytes;
    std::string lines;
  } cases[] = {
      {"dvb", Text(WriteVbaProject(CzechProject()).bytes), CzechProjectLines(0)},
      {"4096-byte sectors", Text(WriteVbaProject(CzechProject(), 4).bytes), CzechProjectLines(0)},
      {"DIFAT", Text(withDifat.bytes), CzechProjectLines(0)},
      {"drawing", Text(Drawing2004(Text(WriteVbaProject(CzechProject()).bytes)).bytes),
       "\tdrawing: AC1018, the 2004 format; its header announces a project section\n" +
           CzechProjectLines(
               Drawing2004(Text(WriteVbaProject(CzechProject()).bytes)).compoundFileAt)},
  };
  for (const auto& piped : cases) {
    ProcessRequest request;
    request.standardInput = piped.bytes;
    request.holdStandardInputOpen = true;
    request.timeout = std::chrono::seconds(20);
    const ProcessResult run = Run({"--inspect", "-"}, request);
    ASSERT_FALSE(run.timedOut) << piped.name << "\n" << run.Describe();
    EXPECT_EQ(run.exitStatus, 1) << piped.name << "\n" << run.Describe();
    EXPECT_EQ(run.output, "-: macros\n" + piped.lines) << piped.name << "\n" << run.Describe();
  }
}

TEST_F(InspectProjectTest, AnEmptyProjectSaysSo) {
  TestProject project;
  project.modules = {{.name = "ThisDrawing",
                      .kind = TestModuleKind::Document,
                      .source = "Attribute VB_Name = \"ThisDrawing\"\r\n"}};
  Write("empty.dvb", Text(WriteVbaProject(project).bytes));
  const ProcessResult run = Run({"--inspect", "empty.dvb"});
  EXPECT_EQ(run.exitStatus, 1) << run.Describe();
  EXPECT_EQ(run.output,
            "empty.dvb: macros\n"
            "\tproject: VBAProject, code page 1252, at offset 0\n"
            "\tlevel: notice (nothing found)\n"
            "\tmodule: ThisDrawing (document), 0 lines of code\n"
            "\tempty project: no module holds a line of code\n");
}

// A case duplicate beside the module's stream holds the code: the project is no empty one.
TEST_F(InspectProjectTest, AStreamNameThatTwoEntriesBearIsAProblemNotAnEmptyProject) {
  TestProject project;
  project.modules = {{.name = "Mod", .source = "Attribute VB_Name = \"Mod\"\r\n"}};
  project.unlistedStreams = {
      {.name = "MOD",
       .source = "Attribute VB_Name = \"Mod\"\r\nSub AutoOpen()\r\n  Shell \"cmd\"\r\nEnd Sub\r\n",
       .entryName = u"MOD"}};
  Write("twins.dvb", Text(WriteVbaProject(project).bytes));
  const ProcessResult run = Run({"--inspect", "twins.dvb"});
  EXPECT_EQ(run.exitStatus, 1) << run.Describe();
  EXPECT_EQ(run.output,
            "twins.dvb: macros\n"
            "\tproject: VBAProject, code page 1252, at offset 0\n"
            // The code its twin holds was not read: the level says so.
            "\tlevel: notice (nothing found in what could be read)\n"
            "\tmodule: Mod (standard), 0 lines of code\n"
            "\tproblem: module Mod: 2 entries of the VBA storage bear its stream's name as the "
            "compound file compares names (Mod, MOD): which one is meant cannot be told; the "
            "source shown is that of Mod\n")
      << run.Describe();
  const std::vector<Json> records = ParsedLines(Run({"--inspect", "--json", "twins.dvb"}));
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records[0]["project"]["empty"], false);
  EXPECT_TRUE(records[0]["project"]["problem"].is_string());
  EXPECT_EQ(records[0]["project"]["problems"],
            Json::parse(R"([{"kind": "ambiguous name", "where": "Mod", "message": )" +
                        records[0]["project"]["problem"].dump() + "}]"));
}

TEST_F(InspectProjectTest, JsonGivesEveryFieldAndTheSourceWithSource) {
  const std::string dvb = Text(WriteVbaProject(CzechProject()).bytes);
  const WrittenDrawing2004 drawing = Drawing2004(dvb);
  Write("výkres.dwg", Text(drawing.bytes));
  Write("clean.dwg", Header2004("AC1032", 0) + CleanBytes(1000));
  const ProcessResult run = Run({"--inspect", "--source", "--json", "výkres.dwg", "clean.dwg"});
  EXPECT_EQ(run.exitStatus, 1) << run.Describe();
  const std::vector<Json> records = ParsedLines(run);
  ASSERT_EQ(records.size(), 3U) << run.Describe();
  EXPECT_EQ(records[0]["verdict"], "macros");
  EXPECT_EQ(records[0]["drawing"],
            Json::parse(R"({"version":"AC1018","format":"2004","encrypted":false,)"
                        R"("project_section":true,"project_section_address":)" +
                        std::to_string(drawing.projectPages.front()) + "}"));
  Json expected = Json::parse(R"({
    "offset": 0, "level": "notice", "reason": "nothing found", "protected": false,
    "name": "Výkresy", "code_page": 1250, "orphaned": false,
    "modules": [
      {"name": "ThisDrawing", "stream": "ThisDrawing", "kind": "document", "code_lines": 3,
       "auto_run": ["AcadDocument_BeginSave"], "findings": [],
       "source": "Attribute VB_Name = \"ThisDrawing\"\r\nPrivate Sub AcadDocument_BeginSave(ByVal FileName As String)\r\n    Uložit\r\nEnd Sub\r\n"},
      {"name": "Výpočet", "stream": "Výpočet", "kind": "standard", "code_lines": 3,
       "auto_run": ["AutoOpen"], "findings": [],
       "source": "Attribute VB_Name = \"Výpočet\"\r\n' Spočítá plochu\r\nSub AutoOpen()\r\nEnd Sub\r\n"},
      {"name": "Trida1", "stream": "Trida1", "kind": "class", "code_lines": 0, "auto_run": [],
       "findings": [], "source": "Attribute VB_Name = \"Trida1\"\r\n"}
    ],
    "empty": false, "problem": null, "problems": []})");
  expected["offset"] = drawing.compoundFileAt;
  EXPECT_EQ(records[0]["project"], expected) << records[0]["project"].dump(2);
  EXPECT_EQ(records[1]["drawing"]["version"], "AC1032");
  EXPECT_EQ(records[1]["drawing"]["project_section"], false);
  EXPECT_TRUE(records[1]["project"].is_null());

  // Without --source no module has one.
  const std::vector<Json> plain = ParsedLines(Run({"--inspect", "--json", "výkres.dwg"}));
  ASSERT_FALSE(plain.empty());
  EXPECT_FALSE(plain[0]["project"]["modules"][0].contains("source"));
}

TEST_F(InspectProjectTest, SourceLinesAreIndentedAndEscapedSoThatNoneForgesAResult) {
  TestProject project;
  project.modules = {{.name = "Module1",
                      .source = "Attribute VB_Name = \"Module1\"\r\n"
                                "x.dwg: clean\r\n"
                                "\tIndented \x1b[31mred\r\n"
                                "Last line without an end"}};
  Write("a.dvb", Text(WriteVbaProject(project).bytes));
  const ProcessResult run = Run({"--inspect", "--source", "a.dvb"});
  EXPECT_EQ(run.exitStatus, 1) << run.Describe();
  EXPECT_EQ(run.output,
            "a.dvb: macros\n"
            "\tproject: VBAProject, code page 1252, at offset 0\n"
            "\tlevel: notice (nothing found)\n"
            "\tmodule: Module1 (standard), 3 lines of code\n"
            "\t\tAttribute VB_Name = \"Module1\"\n"
            "\t\tx.dwg: clean\n"
            "\t\t\\tIndented \\x1b[31mred\n"
            "\t\tLast line without an end\n")
      << run.Describe();
}

// Project text is escaped the same way on every system, Windows too, where a path's backslashes
// are not doubled: a tab and a backslash before t each read back as themselves, and characters
// that would reorder or break the displayed line print as their bytes.
TEST_F(InspectProjectTest, ProjectTextReadsBackOneWayOnEverySystem) {
  TestProject project;
  project.name = "Plans\\test";
  project.modules = {{.name = "Module1",
                      .unicodeName = u"Module1\u202Etxt.exe\u2028\u2066",
                      .unicodeStreamName = u"Module1",
                      .source = "Attribute VB_Name = \"Module1\"\r\n"
                                "x = \"a\tb\"\r\n"
                                "y = \"a\\tb\"\r\n"
                                "z = \"c:\\plans\\\\\"\r\n"}};
  Write("a.dvb", Text(WriteVbaProject(project).bytes));
  const ProcessResult run = Run({"--inspect", "--source", "a.dvb"});
  EXPECT_EQ(run.exitStatus, 1) << run.Describe();
  EXPECT_EQ(run.output,
            "a.dvb: macros\n"
            "\tproject: Plans\\\\test, code page 1252, at offset 0\n"
            "\tlevel: notice (nothing found)\n"
            "\tmodule: Module1\\xe2\\x80\\xaetxt.exe\\xe2\\x80\\xa8\\xe2\\x81\\xa6 (standard), "
            "3 lines of code\n"
            "\t\tAttribute VB_Name = \"Module1\"\n"
            "\t\tx = \"a\\tb\"\n"
            "\t\ty = \"a\\\\tb\"\n"
            "\t\tz = \"c:\\plans\\\\\\\"\n")
      << run.Describe();
  // JSON keeps the exact text.
  const std::vector<Json> records = ParsedLines(Run({"--inspect", "--json", "a.dvb"}));
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records[0]["project"]["name"], "Plans\\test");
  EXPECT_EQ(records[0]["project"]["modules"][0]["name"], "Module1\u202Etxt.exe\u2028\u2066");
}

TEST_F(InspectProjectTest, ADamagedProjectIsAProblemAndTheVerdictStays) {
  TestProject cutSource = CzechProject();
  // The source of Výpočet ends in the middle of its compressed bytes.
  cutSource.modules[1].storedSource = std::vector<unsigned char>{0x01, 0x30, 0xB0};
  TestProject brokenDir = CzechProject();
  brokenDir.storedDir = std::vector<unsigned char>(64, 0xFF);
  WrittenCompoundFile loopingDirectory = WriteVbaProject(CzechProject());
  // The directory's chain of sectors comes back to its own start.
  const std::uint32_t first = loopingDirectory.directorySectors.front();
  loopingDirectory.Put32(loopingDirectory.FatEntryOffset(first), first);
  Write("cut.dvb", Text(WriteVbaProject(cutSource).bytes));
  Write("dir.dvb", Text(WriteVbaProject(brokenDir).bytes));
  const WrittenDrawing2004 loopDrawing = Drawing2004(Text(loopingDirectory.bytes));
  Write("loop.dwg", Text(loopDrawing.bytes));
  const std::string loopAt = "offset " + std::to_string(loopDrawing.compoundFileAt);
  Write("clean.dwg", CleanBytes(100));

  const ProcessResult run = Run({"--inspect", "--json", "cut.dvb", "dir.dvb", "loop.dwg"});
  EXPECT_EQ(run.exitStatus, 1) << run.Describe();
  const std::vector<Json> records = ParsedLines(run);
  ASSERT_EQ(records.size(), 4U) << run.Describe();
  for (std::size_t index = 0; index < 3; ++index) {
    SCOPED_TRACE(records[index]["path"]);
    EXPECT_EQ(records[index]["verdict"], "macros");
    EXPECT_TRUE(records[index]["project"]["problem"].is_string()) << records[index].dump(2);
    EXPECT_EQ(records[index]["project"]["empty"], false);
  }
  // What could be read is still there.
  const Json& cut = records[0]["project"];
  EXPECT_EQ(cut["name"], "Výkresy");
  ASSERT_EQ(cut["modules"].size(), 3U);
  EXPECT_EQ(cut["modules"][0]["code_lines"], 3);
  EXPECT_EQ(records[3]["macros"], 3);
  // A dir stream that cannot be read leaves the project without a name and a code page.
  EXPECT_TRUE(records[1]["project"]["code_page"].is_null());
  EXPECT_EQ(records[1]["project"]["offset"], 0);
  // A compound file whose directory cannot be walked is where the project would be.
  const Json& loop = records[2]["project"];
  EXPECT_TRUE(loop["offset"].is_null());
  EXPECT_TRUE(loop["problem"].get<std::string>().starts_with(
      "the compound file at " + loopAt +
      " does not hold the _VBA_PROJECT entry in its directory: "))
      << loop.dump(2);
  // Each problem is also a value with a kind and where it lies; `problem` is the first message.
  for (std::size_t index = 0; index < 3; ++index) {
    const Json& problems = records[index]["project"]["problems"];
    ASSERT_FALSE(problems.empty()) << records[index].dump(2);
    EXPECT_EQ(problems[0]["message"], records[index]["project"]["problem"]);
  }
  EXPECT_EQ(cut["problems"][0]["kind"], "damaged source") << cut.dump(2);
  EXPECT_EQ(cut["problems"][0]["where"], "Výpočet");
  EXPECT_EQ(records[1]["project"]["problems"][0]["kind"], "damaged dir stream");
  EXPECT_EQ(records[1]["project"]["problems"][0]["where"], "dir");
  EXPECT_EQ(loop["problems"], Json::parse(R"([{"kind": "not found", "where": ")" + loopAt +
                                          R"(", "message": )" + loop["problem"].dump() + "}]"));

  // In the line output the problem is the last line of the file's project, and the exit
  // status is that of a run without --inspect.
  const ProcessResult lines = Run({"--inspect", "loop.dwg", "clean.dwg", "--no-summary"});
  const ProcessResult plain = Run({"loop.dwg", "clean.dwg", "--no-summary"});
  EXPECT_EQ(lines.exitStatus, plain.exitStatus);
  const std::vector<std::string> printed = Pieces(lines.output);
  ASSERT_GE(printed.size(), 3U) << lines.Describe();
  EXPECT_EQ(printed.front(), "loop.dwg: macros");
  EXPECT_TRUE(printed[printed.size() - 2].starts_with("\tproblem: ")) << lines.Describe();
  EXPECT_EQ(printed.back(), "clean.dwg: clean");
}

// Drawings of the 2004-2018 formats whose project fills several pages, laid out of order with
// another section's page and a free gap between: the project is read through the page map; one
// the header does not announce is orphaned; damaged pages are said, and read around.
TEST_F(InspectProjectTest, ReadsADrawingsProjectOfSeveralPagesThroughItsPageMap) {
  TestProject large = CzechProject();
  large.modules[1].cacheBytes = 70000;  // the module's stream spans three pages
  const std::vector<unsigned char> project = WriteVbaProject(large).bytes;
  const WrittenDrawing2004 live = WriteDrawing2004({.project = project});
  const WrittenDrawing2004 orphaned =
      WriteDrawing2004({.version = "AC1032", .project = project, .announced = false});
  const WrittenDrawing2004 damaged =
      WriteDrawing2004({.project = project, .damage = DrawingDamage2004::PageHeaderOfOtherAddress});
  ASSERT_GE(live.projectPages.size(), 3U);
  Write("živý.dwg", Text(live.bytes));
  Write("sirotek.dwg", Text(orphaned.bytes));
  Write("poškozený.dwg", Text(damaged.bytes));

  const ProcessResult run =
      Run({"--inspect", "živý.dwg", "sirotek.dwg", "poškozený.dwg", "--no-summary"});
  EXPECT_EQ(run.exitStatus, 1) << run.Describe();
  const std::string orphanedLines = CzechProjectLines(orphaned.compoundFileAt);
  const std::string marked = "at offset " + std::to_string(orphaned.compoundFileAt);
  EXPECT_EQ(run.output.substr(0, run.output.find("poškozený.dwg")),
            "živý.dwg: macros\n"
            "\tdrawing: AC1018, the 2004 format; its header announces a project section\n" +
                CzechProjectLines(live.compoundFileAt) +
                "sirotek.dwg: macros\n"
                "\tdrawing: AC1032, the 2018 format; its header announces no project section\n" +
                std::string(orphanedLines)
                    .replace(orphanedLines.find(marked), marked.size(), marked + ", orphaned"))
      << run.Describe();
  EXPECT_NE(run.output.find("poškozený.dwg: macros\n"
                            "\tdrawing: AC1018, the 2004 format; its header announces a project "
                            "section\n"),
            std::string::npos)
      << run.Describe();
  EXPECT_NE(run.output.find("\tproblem: the drawing's pages are damaged: page "), std::string::npos)
      << run.Describe();

  const std::vector<Json> records =
      ParsedLines(Run({"--inspect", "--json", "živý.dwg", "sirotek.dwg", "poškozený.dwg"}));
  ASSERT_EQ(records.size(), 4U);
  EXPECT_EQ(records[0]["project"]["offset"], live.compoundFileAt);
  EXPECT_EQ(records[0]["project"]["orphaned"], false);
  EXPECT_EQ(records[0]["project"]["problems"], Json::array());
  EXPECT_EQ(records[0]["project"]["modules"][1]["code_lines"], 3);
  EXPECT_EQ(records[1]["project"]["orphaned"], true);
  EXPECT_EQ(records[1]["drawing"]["project_section"], false);
  const Json& problems = records[2]["project"]["problems"];
  ASSERT_FALSE(problems.empty()) << records[2].dump(2);
  EXPECT_EQ(problems[0]["kind"], "damaged drawing");
  EXPECT_EQ(problems[0]["where"], "offset " + std::to_string(damaged.projectPages.back()));
}

}  // namespace
