// What a project's code does and the level it earns, on projects the tests write and read back
// through the project reader: each kind found where its statement is, never in a comment or a
// string that only mentions it; the procedures that run by themselves followed through calls.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/RowName.h"
#include "tests/support/VbaProjectWriter.h"
#include "vba/VbaProject.h"

namespace {

using vba::FindingKind;
using vba::Level;

struct Expected {
  FindingKind kind;
  std::size_t line;
  std::string procedure;

  bool operator==(const Expected&) const = default;
};

std::ostream& operator<<(std::ostream& stream, const Expected& finding) {
  return stream << vba::FindingKindName(finding.kind) << ", line " << finding.line << " in "
                << (finding.procedure.empty() ? "(declarations)" : finding.procedure);
}

TestModule Module(const std::string& name, TestModuleKind kind, const std::string& code) {
  return {
      .name = name,
      .kind = kind,
      .source = "Attribute VB_Name = \"" + name + "\"\r\nAttribute VB_Exposed = False\r\n" + code};
}

vba::Project Read(const TestProject& project) {
  const auto written = WriteVbaProject(project);
  vba::Project read = vba::ReadProject(written.bytes);
  EXPECT_FALSE(read.problem) << *read.problem;
  return read;
}

struct FindingsRow {
  const char* what;
  std::string code;  // the module's lines after its Attribute lines
  std::vector<Expected> findings;
};

const std::string Hex64 = "4D5A90000300000004000000FFFF0000B800000000000000400000000000000000";
const std::string Base64Text =
    "TVqQAAMAAAAEAAAA//8AALgAAAAAAAAAQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAgAAAAA==";

std::vector<FindingsRow> FindingsRows() {
  using enum FindingKind;
  return {
      {"Shell in a procedure",
       "Sub RunIt()\r\n    Shell \"cmd /c dir\"\r\nEnd Sub\r\n",
       {{RunsPrograms, 2, "RunIt"}}},
      {"VBA.Shell on continued lines",
       "Option Explicit\r\nPublic Function A() As Long\r\n    x = VBA.Shell( _\r\n        "
       "\"calc\")\r\n"
       "End Function\r\n",
       {{RunsPrograms, 3, "A"}}},
      {"WScript.Shell and its Run",
       "Sub A()\r\n  Set sh = CreateObject(\"WScript.Shell\")\r\n  sh.Run \"notepad\"\r\n"
       "  other.Run \"x\"\r\nEnd Sub\r\n",
       {{RunsPrograms, 2, "A"}, {RunsPrograms, 3, "A"}}},
      {"ShellExecute declared under an alias and called",
       "Private Declare PtrSafe Function Launch Lib \"shell32.dll\" Alias \"ShellExecuteA\" _\r\n"
       "    (ByVal h As LongPtr) As LongPtr\r\nSub A()\r\n  Launch 0\r\nEnd Sub\r\n",
       {{CallsSystem, 1, ""}, {RunsPrograms, 1, ""}, {RunsPrograms, 4, "A"}}},
      {"what comments and strings only mention",
       "Sub A()\r\n  ' Shell \"cmd\"\r\n  MsgBox \"Shell, Kill and SendCommand\" ' "
       "CreateObject(\"WScript.Shell\")\r\n"
       "  Rem Kill \"x\"\r\n  s = \"Application.VBE\": t = \"\"\"Kill\"\"\"\r\nEnd Sub\r\n",
       {}},
      {"a comment continued onto the next line",
       "Sub A() ' a note _\r\n  Shell \"cmd\"\r\nEnd Sub\r\n",
       {}},
      {"a variable named Shell",
       "Dim Shell As Object\r\nSub A()\r\n  Shell.Visible = 1\r\n"
       "  Set Shell = CreateObject(\"Shell.Application\")\r\nEnd Sub\r\n",
       {{RunsPrograms, 4, "A"}}},
      {"SendCommand and LoadDVB",
       "Sub AcadStartup()\r\n  ThisDrawing.SendCommand \"(load \"\"x.lsp\"\") \"\r\n"
       "  Application.LoadDVB \"C:\\x.dvb\"\r\nEnd Sub\r\n",
       {{LoadsCode, 2, "AcadStartup"}, {LoadsCode, 3, "AcadStartup"}}},
      {"AutoCAD's startup files and compiled AutoLISP named in strings",
       "Sub A()\r\n  f = \"C:\\Support\\acaddoc.lsp\"\r\n  g = \"acad2018.mnl\": h = "
       "\"tool.VLX\"\r\n"
       "  i = \"fast.fashion.txt\"\r\nEnd Sub\r\n",
       {{LoadsCode, 2, "A"}, {LoadsCode, 3, "A"}, {LoadsCode, 3, "A"}}},
      {"names in any case",
       "SUB a()\r\n  thisdrawing.application.RUNMACRO \"x\"\r\nEND SUB\r\n",
       {{LoadsCode, 2, "a"}}},
      {"lines inserted in a code module",
       "Sub A()\r\n  With Application.VBE.ActiveVBProject.VBComponents(1).CodeModule\r\n"
       "    .InsertLines 1, \"x\"\r\n  End With\r\nEnd Sub\r\n",
       {{ChangesProjects, 2, "A"}, {ChangesProjects, 3, "A"}}},
      {"an import into the project's components, not AutoCAD's import of a drawing",
       "Sub A()\r\n  Set c = ThisDrawing.VBProject.VBComponents\r\n  c.Import \"x.bas\"\r\n"
       "  ThisDrawing.Import \"plan.dxf\", p, 1\r\nEnd Sub\r\n",
       {{ChangesProjects, 2, "A"}, {ChangesProjects, 3, "A"}}},
      {"Open For Output, Kill and Name As, not Open For Input",
       "Sub A()\r\n  Open \"x\" For Output As #1\r\n  Open \"y\" For Input As #2\r\n  Kill "
       "\"z\"\r\n"
       "  Name \"a\" As \"b\"\r\n  Name = \"c\"\r\nEnd Sub\r\n",
       {{WritesFiles, 2, "A"}, {WritesFiles, 4, "A"}, {WritesFiles, 5, "A"}}},
      {"a file system object's writing methods, a stream and SaveAs",
       "Sub A()\r\n  Set fso = CreateObject(\"Scripting.FileSystemObject\")\r\n"
       "  fso.DeleteFile \"x\"\r\n  Set t = fso.OpenTextFile(\"y\", 1)\r\n"
       "  Set u = fso.OpenTextFile(\"y\", ForAppending)\r\n  stm.SaveToFile \"z\", 2\r\n"
       "  ThisDrawing.SaveAs \"c.dwg\"\r\nEnd Sub\r\n",
       {{WritesFiles, 3, "A"},
        {WritesFiles, 5, "A"},
        {WritesFiles, 6, "A"},
        {WritesFiles, 7, "A"}}},
      {"XMLHTTP and a URL",
       "Sub A()\r\n  Set h = CreateObject(\"MSXML2.XMLHTTP\")\r\n"
       "  h.Open \"GET\", \"https://example.com/p\", False\r\n  Dim w As New "
       "WinHttp.WinHttpRequest\r\n"
       "End Sub\r\n",
       {{ReachesNetwork, 2, "A"}, {ReachesNetwork, 3, "A"}, {ReachesNetwork, 4, "A"}}},
      {"URLDownloadToFile declared and called",
       "Private Declare Function URLDownloadToFileA Lib \"urlmon\" (ByVal a As Long) As Long\r\n"
       "Sub A()\r\n  URLDownloadToFileA 0\r\nEnd Sub\r\n",
       {{CallsSystem, 1, ""}, {ReachesNetwork, 1, ""}, {ReachesNetwork, 3, "A"}}},
      {"a Declare of another library",
       "Declare Function GetTickCount Lib \"kernel32\" () As Long\r\n",
       {{CallsSystem, 1, ""}}},
      {"a long Chr chain and StrReverse, not a line break",
       "Sub A()\r\n  x = Chr(83) & Chr(104) & Chr(101) & Chr(108) & Chr(108) & Chr$(32) & ChrW(99) "
       "& "
       "Chr(109)\r\n  y = StrReverse(\"dmc\")\r\n  z = Chr(13) & Chr(10)\r\nEnd Sub\r\n",
       {{HidesText, 2, "A"}, {HidesText, 3, "A"}}},
      {"long hex and Base64 strings, not a long sentence",
       "Sub A()\r\n  x = \"" + Hex64 + "\"\r\n  y = \"" + Base64Text +
           "\"\r\n  z = \"This sentence is long enough to pass the limit of sixty-four "
           "letters.\"\r\n"
           "End Sub\r\n",
       {{HidesText, 2, "A"}, {HidesText, 3, "A"}}},
  };
}

void PrintTo(const FindingsRow& row, std::ostream* stream) { *stream << row.what; }

class FindingsTest : public testing::TestWithParam<FindingsRow> {};

TEST_P(FindingsTest, FindsEachStatementWhereItIs) {
  const FindingsRow& row = GetParam();
  TestProject project;
  project.modules = {Module("Module1", TestModuleKind::Standard, row.code)};
  const vba::Project read = Read(project);
  ASSERT_EQ(read.modules.size(), 1U);
  std::vector<Expected> found;
  for (const vba::Finding& finding : read.modules[0].findings) {
    found.push_back({finding.kind, finding.line, finding.procedure});
  }
  EXPECT_EQ(found, row.findings);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FindingsTest, testing::ValuesIn(FindingsRows()),
                         [](const auto& info) { return RowName(info.param.what); });

TEST(FindingTextTest, IsTheStatementWithItsLinesJoinedAndWithoutItsComment) {
  TestProject project;
  project.modules = {
      Module("Module1", TestModuleKind::Standard,
             "Sub A()\r\n  n = 1: Shell \"cmd /c \" & _\r\n    \"dir\" ' list\r\nEnd Sub\r\n")};
  const vba::Project read = Read(project);
  ASSERT_EQ(read.modules[0].findings.size(), 1U);
  const vba::Finding& finding = read.modules[0].findings[0];
  EXPECT_EQ(finding.line, 2U);
  EXPECT_EQ(finding.text, "Shell \"cmd /c \" &      \"dir\"");
  EXPECT_EQ(finding.what, "Shell");
}

struct LevelRow {
  const char* what;
  std::vector<TestModule> modules;
  bool orphaned;
  Level level;
  std::string reason;
};

std::vector<LevelRow> LevelRows() {
  using enum TestModuleKind;
  const std::string shellOnSave =
      "Private Sub AcadDocument_BeginSave(ByVal FileName As String)\r\n  Shell \"cmd /c x\"\r\n"
      "End Sub\r\n";
  return {
      {"nothing found",
       {Module("ThisDrawing", Document,
               "Private Sub AcadDocument_Activate()\r\n  MsgBox 1\r\nEnd Sub\r\n")},
       false,
       Level::Notice,
       "nothing found"},
      {"a form whose button handler shells out",
       {Module("UserForm1", Form,
               "Private Sub CommandButton1_Click()\r\n  Call Shell(\"cmd\")\r\nEnd Sub\r\n")},
       false,
       Level::Review,
       "1 finding, none that acts reached by a procedure that runs by itself"},
      {"an AcadStartup that loads other projects",
       {Module("Module1", Standard,
               "Sub AcadStartup()\r\n  LoadAll\r\nEnd Sub\r\nSub LoadAll()\r\n"
               "  Application.LoadDVB \"x.dvb\"\r\nEnd Sub\r\n")},
       false,
       Level::Suspicious,
       "AcadStartup in Module1 calls LoadDVB through LoadAll in Module1"},
      {"a document's event that shells out",
       {Module("ThisDrawing", Document, shellOnSave)},
       false,
       Level::Suspicious,
       "AcadDocument_BeginSave in ThisDrawing calls Shell"},
      {"an event that calls into a standard module",
       {Module("ThisDrawing", Document,
               "Private Sub AcadDocument_Activate()\r\n  Call Helpers.Clean(1)\r\nEnd Sub\r\n"),
        Module("Helpers", Standard, "Sub Clean(n)\r\n  Kill \"x\"\r\nEnd Sub\r\n")},
       false,
       Level::Suspicious,
       "AcadDocument_Activate in ThisDrawing calls Kill through Clean in Helpers"},
      {"an AutoExec that shows a form whose Initialize writes",
       {Module("Module1", Standard, "Sub AutoExec()\r\n  UserForm1.Show\r\nEnd Sub\r\n"),
        Module(
            "UserForm1", Form,
            "Private Sub UserForm_Initialize()\r\n  Open \"x\" For Append As #1\r\nEnd Sub\r\n")},
       false,
       Level::Suspicious,
       "AutoExec in Module1 calls Open For Append through UserForm_Initialize in UserForm1"},
      {"an orphaned project is at most review",
       {Module("ThisDrawing", Document, shellOnSave)},
       true,
       Level::Review,
       "orphaned, its code cannot run: AcadDocument_BeginSave in ThisDrawing calls Shell"},
      {"an event's name in a standard module runs nothing by itself",
       {Module("Module1", Standard, shellOnSave)},
       false,
       Level::Review,
       "1 finding, none that acts reached by a procedure that runs by itself"},
      {"hidden text that runs by itself but does nothing",
       {Module("Module1", Standard, "Sub AutoOpen()\r\n  x = StrReverse(\"a\")\r\nEnd Sub\r\n")},
       false,
       Level::Review,
       "1 finding, none that acts"},
  };
}

void PrintTo(const LevelRow& row, std::ostream* stream) { *stream << row.what; }

class LevelTest : public testing::TestWithParam<LevelRow> {};

TEST_P(LevelTest, FollowsWhatRunsByItselfThroughItsCalls) {
  const LevelRow& row = GetParam();
  TestProject project;
  project.modules = row.modules;
  const vba::Assessment assessment = vba::Assess(Read(project), row.orphaned);
  EXPECT_EQ(vba::LevelName(assessment.level), vba::LevelName(row.level));
  EXPECT_EQ(assessment.reason, row.reason);
}

INSTANTIATE_TEST_SUITE_P(Projects, LevelTest, testing::ValuesIn(LevelRows()),
                         [](const auto& info) { return RowName(info.param.what); });

// The password is read from DPB= after 0 to 3 ignored bytes, as the seed's bits say.
TEST(ProtectedProjectTest, IsLockedWhenItsPasswordIsThereWhateverTheSeed) {
  for (const unsigned char seed : {0x00, 0x12, 0xF4, 0x86}) {
    for (const bool password : {false, true}) {
      TestProject project;
      project.password = password;
      project.protectionSeed = seed;
      project.modules = {Module("Module1", TestModuleKind::Standard, "")};
      const vba::Project read = Read(project);
      EXPECT_EQ(read.locked, password) << "seed " << int{seed};
      const vba::Assessment assessment = vba::Assess(read, false);
      EXPECT_EQ(assessment.level, password ? Level::Review : Level::Notice);
    }
  }
}

}  // namespace

namespace {

// A source made to give a finding on every statement: the first MaxFindings are listed, and the
// project says that the rest are not.
TEST(FindingsLimitTest, ListsTheFirstFindingsAndSaysTheRestAreNot) {
  std::string code = "Sub AutoOpen()\r\n  Shell \"cmd\"\r\n";
  for (std::size_t line = 0; line < vba::MaxFindings + 100; ++line) {
    code += "  Kill \"x\"\r\n";
  }
  code += "End Sub\r\n";
  TestProject project;
  project.modules = {Module("Module1", TestModuleKind::Standard, code)};
  const auto written = WriteVbaProject(project);
  const vba::Project read = vba::ReadProject(written.bytes);
  ASSERT_EQ(read.modules.size(), 1U);
  EXPECT_EQ(read.modules[0].findings.size(), vba::MaxFindings);
  ASSERT_EQ(read.problems.size(), 1U);
  EXPECT_EQ(read.problems[0].kind, vba::ProblemKind::LimitReached);
  EXPECT_EQ(read.problems[0].message,
            "module Module1: the findings past the first 65536 of the project are not listed");
  EXPECT_EQ(vba::Assess(read, false).level, Level::Suspicious);
}

}  // namespace
