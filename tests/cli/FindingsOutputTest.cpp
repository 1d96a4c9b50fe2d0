// What --inspect tells of a project's code (its level and findings, in lines and in JSON), the
// exit status of --fail-on, and the files --extract writes: vbascan run on projects the tests
// write.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ParsedJsonLines.h"
#include "tests/support/Drawing2004Writer.h"
#include "tests/support/RowName.h"
#include "tests/support/VbaProjectWriter.h"

namespace {

using Json = nlohmann::json;

std::string Text(const std::vector<unsigned char>& bytes) { return {bytes.begin(), bytes.end()}; }

std::string Source(const std::string& name, const std::string& code) {
  return "Attribute VB_Name = \"" + name + "\"\r\n" + code;
}

// A drawing's project whose save handler shells out, through a procedure of a standard module
// that also declares a function of the system.
TestProject SuspiciousProject() {
  TestProject project;
  project.modules = {
      {.name = "ThisDrawing",
       .kind = TestModuleKind::Document,
       .source = Source("ThisDrawing",
                        "Private Sub AcadDocument_BeginSave(ByVal FileName As String)\r\n"
                        "    ' Shell \"not this one\"\r\n"
                        "    RunIt\r\n"
                        "End Sub\r\n")},
      {.name = "Tools",
       .source = Source("Tools",
                        "Declare Function GetTickCount Lib \"kernel32\" () As Long\r\n"
                        "Sub RunIt()\r\n"
                        "    Shell \"cmd /c \" & _\r\n"
                        "        \"del x\" ' clean up\r\n"
                        "End Sub\r\n")},
  };
  return project;
}

// A form whose button handler shells out: nothing runs by itself.
TestProject ReviewProject() {
  TestProject project;
  project.modules = {{.name = "UserForm1",
                      .kind = TestModuleKind::Form,
                      .source = Source("UserForm1",
                                       "Private Sub CommandButton1_Click()\r\n"
                                       "    Shell \"notepad\"\r\n"
                                       "End Sub\r\n")}};
  return project;
}

TestProject NoticeProject() {
  TestProject project;
  project.modules = {
      {.name = "Module1",
       .source = Source("Module1", "Sub AcadStartup()\r\n    MsgBox \"Shell\"\r\nEnd Sub\r\n")}};
  return project;
}

std::string ReadBack(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The names of the entries of a folder, sorted.
std::vector<std::string> Entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::ranges::sort(names);
  return names;
}

class FindingsOutputTest : public VbascanTest {};

TEST_F(FindingsOutputTest, LinesGiveTheLevelUnderTheProjectAndEachFindingUnderItsModule) {
  Write("a.dvb", Text(WriteVbaProject(SuspiciousProject()).bytes));
  const ProcessResult run = Run({"--inspect", "a.dvb"});
  EXPECT_EQ(run.exitStatus, 1) << run.Describe();
  EXPECT_EQ(run.output,
            "a.dvb: macros\n"
            "\tproject: VBAProject, code page 1252, at offset 0\n"
            "\tlevel: suspicious (AcadDocument_BeginSave in ThisDrawing calls Shell through RunIt "
            "in Tools)\n"
            "\tmodule: ThisDrawing (document), 4 lines of code\n"
            "\tmodule: Tools (standard), 5 lines of code\n"
            "\tfinding: calls the system, line 1 in (declarations): Declare Function GetTickCount "
            "Lib \"kernel32\" () As Long\n"
            "\tfinding: runs programs, line 3 in RunIt: Shell \"cmd /c \" &          \"del x\"\n"
            "\tauto-run: AcadDocument_BeginSave in ThisDrawing\n")
      << run.Describe();
}

TEST_F(FindingsOutputTest, JsonGivesTheLevelTheReasonAndTheFindings) {
  TestProject locked = ReviewProject();
  locked.password = true;
  Write("a.dvb", Text(WriteVbaProject(locked).bytes));
  const ProcessResult run = Run({"--inspect", "--json", "a.dvb"});
  const std::vector<Json> records = ParsedLines(run);
  ASSERT_EQ(records.size(), 2U) << run.Describe();  // the file's, the summary
  const Json& project = records[0]["project"];
  EXPECT_EQ(project["level"], "review");
  EXPECT_EQ(project["reason"],
            "2 findings, none that acts reached by a procedure that runs by itself");
  EXPECT_EQ(project["protected"], true);
  EXPECT_EQ(
      project["modules"][0]["findings"],
      Json::parse(R"([{"kind": "runs programs", "line": 2, "procedure": "CommandButton1_Click",
                             "text": "Shell \"notepad\""}])"));
  EXPECT_FALSE(project.contains("extracted"));
}

// A drawing whose header announces no project section holds an orphaned project: its code cannot
// run, so the save handler that shells out makes it no more than review, live it is suspicious.
TEST_F(FindingsOutputTest, AnOrphanedProjectOfADrawingIsAtMostReview) {
  const std::vector<unsigned char> dvb = WriteVbaProject(SuspiciousProject()).bytes;
  Write("live.dwg", Text(WriteDrawing2004({.version = "AC1032", .project = dvb}).bytes));
  Write("orphaned.dwg",
        Text(WriteDrawing2004({.version = "AC1032", .project = dvb, .announced = false}).bytes));
  const std::vector<Json> records =
      ParsedLines(Run({"--inspect", "--json", "live.dwg", "orphaned.dwg"}));
  ASSERT_EQ(records.size(), 3U);
  EXPECT_EQ(records[0]["project"]["orphaned"], false);
  EXPECT_EQ(records[0]["project"]["level"], "suspicious");
  EXPECT_EQ(records[1]["project"]["orphaned"], true);
  EXPECT_EQ(records[1]["project"]["level"], "review");
}

struct FailOnRow {
  const char* what;
  std::vector<std::string> arguments;
  int exitStatus;
};

std::vector<FailOnRow> FailOnRows() {
  return {
      {"no --fail-on leaves the status", {"--inspect", "suspicious.dvb"}, 1},
      {"suspicious meets suspicious",
       {"--inspect", "--fail-on", "suspicious", "suspicious.dvb"},
       5},
      {"review is below suspicious", {"--inspect", "--fail-on", "suspicious", "review.dvb"}, 1},
      {"review meets review", {"--inspect", "--fail-on=review", "review.dvb", "notice.dvb"}, 5},
      {"suspicious is above review", {"--inspect", "--fail-on", "review", "suspicious.dvb"}, 5},
      {"notice meets neither", {"--inspect", "--fail-on", "review", "notice.dvb"}, 1},
      {"with an error too", {"--inspect", "--fail-on", "review", "review.dvb", "missing.dvb"}, 7},
      {"with --json", {"--inspect", "--json", "--fail-on", "suspicious", "suspicious.dvb"}, 5},
      {"--fail-on needs --inspect", {"--fail-on", "review", "review.dvb"}, 64},
      {"an unknown level", {"--inspect", "--fail-on", "notice", "review.dvb"}, 64},
  };
}

class FailOnTest : public VbascanTest, public testing::WithParamInterface<FailOnRow> {};

TEST_P(FailOnTest, SetsItsOwnBitOfTheExitStatus) {
  Write("suspicious.dvb", Text(WriteVbaProject(SuspiciousProject()).bytes));
  Write("review.dvb", Text(WriteVbaProject(ReviewProject()).bytes));
  Write("notice.dvb", Text(WriteVbaProject(NoticeProject()).bytes));
  const ProcessResult run = Run(GetParam().arguments);
  EXPECT_EQ(run.exitStatus, GetParam().exitStatus) << run.Describe();
  if (GetParam().arguments[1] == "--json") {
    EXPECT_EQ(ParsedLines(run).back()["exit_status"], GetParam().exitStatus) << run.Describe();
  }
}

void PrintTo(const FailOnRow& row, std::ostream* stream) { *stream << row.what; }

INSTANTIATE_TEST_SUITE_P(Levels, FailOnTest, testing::ValuesIn(FailOnRows()),
                         [](const auto& info) { return RowName(info.param.what); });

// The first 0x80 bytes of a drawing of the 2004 format whose project section is at 0x1000; the
// compound file follows the section's 16-byte prefix there, and drawing data follows it.
std::string Drawing2004(const std::string& compoundFile) {
  std::string drawing = "AC1018" + std::string(0x80 - 6, '\0');
  drawing[0x25] = '\x10';
  drawing += CleanBytes(0x1000 - drawing.size());
  return drawing + std::string(16, '\x11') + compoundFile + CleanBytes(5000);
}

TEST_F(FindingsOutputTest, ExtractWritesEachProjectAsStoredAndWithSourceItsModules) {
  const std::string dvb = Text(WriteVbaProject(SuspiciousProject()).bytes);
  Write("in/plan.dwg", Drawing2004(dvb));
  Write("in/tools.dvb", dvb);
  Write("in/clean.dwg", CleanBytes(3000));
  const ProcessResult run = Run({"--inspect", "--source", "--json", "--extract", "out",
                                 "in/plan.dwg", "in/tools.dvb", "in/clean.dwg"});
  EXPECT_EQ(run.exitStatus, 1) << run.Describe();
  // Created by vbascan, holding nothing but what was extracted.
  EXPECT_EQ(Entries(Folder() / "out"),
            (std::vector<std::string>{"plan.dwg.1.ThisDrawing.cls", "plan.dwg.1.Tools.bas",
                                      "plan.dwg.1.dvb", "tools.dvb.1.ThisDrawing.cls",
                                      "tools.dvb.1.Tools.bas", "tools.dvb.1.dvb"}));
  // The compound file byte for byte: from the drawing's section it is the file written above.
  EXPECT_EQ(ReadBack(Folder() / "out" / "plan.dwg.1.dvb"), dvb);
  EXPECT_EQ(ReadBack(Folder() / "out" / "tools.dvb.1.dvb"), dvb);
  EXPECT_EQ(ReadBack(Folder() / "out" / "tools.dvb.1.Tools.bas"),
            SuspiciousProject().modules[1].source);
  const std::vector<Json> records = ParsedLines(run);
  ASSERT_EQ(records.size(), 4U) << run.Describe();
  const std::string separator = OnWindows ? "\\" : "/";
  EXPECT_EQ(records[0]["project"]["extracted"],
            Json::array({"out" + separator + "plan.dwg.1.dvb",
                         "out" + separator + "plan.dwg.1.ThisDrawing.cls",
                         "out" + separator + "plan.dwg.1.Tools.bas"}));
  EXPECT_TRUE(records[0]["project"]["extract_problem"].is_null());
  EXPECT_TRUE(records[2]["project"].is_null());
  // The scanned files stay as they were.
  EXPECT_EQ(ReadBack(Folder() / "in" / "tools.dvb"), dvb);

  // From standard input, out of what the scan kept of the stream.
  ProcessRequest request;
  request.standardInput = Drawing2004(dvb);
  const ProcessResult piped = Run({"--inspect", "--extract", "piped", "-"}, request);
  EXPECT_EQ(piped.exitStatus, 1) << piped.Describe();
  EXPECT_EQ(Entries(Folder() / "piped"), std::vector<std::string>{"stdin.1.dvb"});
  EXPECT_EQ(ReadBack(Folder() / "piped" / "stdin.1.dvb"), dvb);
}

// A drawing keeps a project larger than a page in pages out of order, with another section's
// page and page headers between them: what is written is the compound file the pages assemble,
// never the bytes that follow its first page in the file.
TEST_F(FindingsOutputTest, ExtractWritesAProjectAssembledFromADrawingsPages) {
  const std::vector<unsigned char> dvb = WriteVbaProject(SuspiciousProject()).bytes;
  const WrittenDrawing2004 drawing =
      WriteDrawing2004({.version = "AC1032", .project = dvb, .pageData = 0x400});
  ASSERT_GT(drawing.projectPages.size(), 2U);
  Write("paged.dwg", Text(drawing.bytes));
  const ProcessResult run = Run({"--inspect", "--extract", "out", "paged.dwg"});
  EXPECT_EQ(run.exitStatus, 1) << run.Describe();
  EXPECT_EQ(Entries(Folder() / "out"), std::vector<std::string>{"paged.dwg.1.dvb"});
  EXPECT_EQ(ReadBack(Folder() / "out" / "paged.dwg.1.dvb"), Text(dvb));
}

TEST_F(FindingsOutputTest, ExtractMakesNamesSafeAndNeverOverwrites) {
  TestProject hostile = NoticeProject();
  hostile.modules.push_back({.name = "Evil",
                             .unicodeName = u"..\\..\\a/b:c*",
                             .unicodeStreamName = u"Evil",
                             .source = "x"});
  const std::string dvb = Text(WriteVbaProject(hostile).bytes);
  // Two scanned files of one name, in two folders; a name with a leading dot.
  Write("one/p.dvb", dvb);
  Write("two/p.dvb", dvb);
  Write(".hidden.dvb", dvb);
  std::vector<std::string> arguments = {"--inspect", "--source",  "--extract",  "out/",
                                        "one/p.dvb", "two/p.dvb", ".hidden.dvb"};
  std::vector<std::string> expected = {"_hidden.dvb.1.Module1.bas",
                                       "_hidden.dvb.1.___.._a_b_c_.bas", "_hidden.dvb.1.dvb"};
  if (!OnWindows) {
    // A device name on Windows, written on any system so that the folder can be copied there.
    Write("aux.dvb", dvb);
    arguments.push_back("aux.dvb");
    expected.insert(expected.end(),
                    {"_aux.dvb.1.Module1.bas", "_aux.dvb.1.___.._a_b_c_.bas", "_aux.dvb.1.dvb"});
  }
  expected.insert(expected.end(),
                  {"p.dvb.1-2.Module1.bas", "p.dvb.1-2.___.._a_b_c_.bas", "p.dvb.1-2.dvb",
                   "p.dvb.1.Module1.bas", "p.dvb.1.___.._a_b_c_.bas", "p.dvb.1.dvb"});
  std::ranges::sort(expected);
  const ProcessResult run = Run(arguments);
  EXPECT_EQ(run.exitStatus, 1) << run.Describe();
  EXPECT_EQ(Entries(Folder() / "out"), expected) << run.Describe();
  EXPECT_NE(run.output.find("\textracted: out/p.dvb.1-2.dvb\n"), std::string::npos)
      << run.Describe();
  EXPECT_EQ(ReadBack(Folder() / "out" / "p.dvb.1-2.dvb"), dvb);
}

TEST_F(FindingsOutputTest, ExtractRefusesAFolderThatHoldsAnythingAndWritesNothing) {
  Write("a.dvb", Text(WriteVbaProject(SuspiciousProject()).bytes));
  Write("out/a.dvb.1.dvb", "kept");
  const ProcessResult run = Run({"--inspect", "--extract", "out", "a.dvb"});
  EXPECT_EQ(run.exitStatus, 2) << run.Describe();
  EXPECT_EQ(run.output, "");
  EXPECT_NE(run.errors.find("--extract: out: the folder is not empty"), std::string::npos)
      << run.Describe();
  EXPECT_EQ(Entries(Folder() / "out"), std::vector<std::string>{"a.dvb.1.dvb"});
  EXPECT_EQ(ReadBack(Folder() / "out" / "a.dvb.1.dvb"), "kept");
  // A folder whose parent is not there is not made, nor a file taken for a folder.
  EXPECT_EQ(Run({"--inspect", "--extract", "no/such", "a.dvb"}).exitStatus, 2);
  EXPECT_FALSE(std::filesystem::exists(Folder() / "no"));
  EXPECT_EQ(Run({"--inspect", "--extract", "a.dvb", "a.dvb"}).exitStatus, 2);
  EXPECT_EQ(Run({"--extract", "new", "a.dvb"}).exitStatus, 64);
  EXPECT_FALSE(std::filesystem::exists(Folder() / "new"));
}

}  // namespace
