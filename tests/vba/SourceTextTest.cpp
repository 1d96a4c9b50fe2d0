// Lines of code and the procedures that run by themselves, on sources as VBA writes them.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/RowName.h"
#include "vba/SourceText.h"

namespace {

using vba::ModuleKind;

struct CodeLinesRow {
  const char* source;
  std::size_t lines;
};

// CR LF, a lone LF and a lone CR each end one line, so "a\nb\rc\r\n" has 3. A break at the very
// end opens no further line: "a" and "a\r\n" both count 1, and "a\r\n\r\n" counts 2. Attribute
// lines are skipped in any case and after blanks, but only as a whole word and only until the
// first other line.
std::vector<CodeLinesRow> CodeLinesRows() {
  return {
      {"", 0},
      {"Attribute VB_Name = \"Module1\"\r\n", 0},
      {"Attribute VB_Name = \"Module1\"\r\nAttribute VB_Exposed = False", 0},
      {"Attribute VB_Name = \"Module1\"\r\nOption Explicit\r\n", 1},
      {"a", 1},
      {"a\r\n", 1},
      {"a\r\n\r\n", 2},
      {"a\nb\rc\r\n", 3},
      {"\r\n", 1},
      // Attribute lines inside the code are code.
      {"Attribute VB_Name = \"M\"\r\nSub A()\r\nAttribute A.VB_Description = \"x\"\r\nEnd Sub\r\n",
       3},
      {"  attribute VB_Name = \"M\"\r\nx\r\n", 1},
      {"Attributes = 1\r\n", 1},
      {"' Attribute VB_Name = \"M\"\r\n", 1},
  };
}

// Shows the source itself when a row fails, in place of the bytes of the struct.
void PrintTo(const CodeLinesRow& row, std::ostream* out) { *out << row.source; }

class CodeLines : public testing::TestWithParam<CodeLinesRow> {};

TEST_P(CodeLines, CountsTheLinesAfterTheAttributeLinesAtTheHead) {
  const CodeLinesRow& test = GetParam();
  EXPECT_EQ(vba::CodeLines(test.source), test.lines) << test.source;
}

INSTANTIATE_TEST_SUITE_P(Rows, CodeLines, testing::ValuesIn(CodeLinesRows()),
                         [](const testing::TestParamInfo<CodeLinesRow>& info) {
                           // The index keeps names unique and gives the empty source a name too.
                           // Rows such as "a" and "a\r\n" differ only in characters that a test
                           // name cannot hold.
                           return RowName(std::to_string(info.index) + " " +
                                          std::string(info.param.source).substr(0, 40));
                         });

using Names = std::vector<std::string>;
// The kind is part of the input because the same declaration can count in one kind of module and
// not in another. Names are expected in the order and the spelling of the source, so "autoexec"
// stays in lower case.
struct AutoRunProceduresRow {
  const char* source;
  ModuleKind kind;
  Names names;
};

// A declaration is enough, and many rows have no End Sub. Access words and Static may precede Sub
// or Function, and parentheses may be missing. Names match in any case but as a whole: AutoOpener
// is not AutoOpen, and AcadDocument_ with no event after it is nothing.
std::vector<AutoRunProceduresRow> AutoRunProceduresRows() {
  // Auto names count in class modules as well as standard ones, while handlers such as
  // Document_Open depend on the kind: found in a document module, ignored in a standard one.
  // Continuation is settled before comments are dropped, so "' a comment _" takes the Sub on the
  // next line into the comment.
  return {
      {"Sub AutoOpen()\r\nEnd Sub\r\n", ModuleKind::Standard, {"AutoOpen"}},
      {"private sub autoexec ()\r\nend sub", ModuleKind::Standard, {"autoexec"}},
      {"Public Static Function Auto_Open() As Long", ModuleKind::Standard, {"Auto_Open"}},
      {"\tSub AcadStartup(): End Sub", ModuleKind::Standard, {"AcadStartup"}},
      {"Sub AutoClose\r\nSub AutoNew\r\nSub AutoExit\r\nSub Auto_Close",
       ModuleKind::Class,
       {"AutoClose", "AutoNew", "AutoExit", "Auto_Close"}},
      // Event handlers bind to an object's events outside standard modules only.
      {"Private Sub AcadDocument_BeginSave(ByVal FileName As String)",
       ModuleKind::Document,
       {"AcadDocument_BeginSave"}},
      {"Private Sub AcadDocument_BeginSave(ByVal FileName As String)", ModuleKind::Standard, {}},
      {"Friend Sub AcadApplication_BeginQuit(Cancel As Boolean)",
       ModuleKind::Class,
       {"AcadApplication_BeginQuit"}},
      {"Sub ACADDOCUMENT_ACTIVATE()", ModuleKind::Form, {"ACADDOCUMENT_ACTIVATE"}},
      {"Sub Document_Open()\r\nSub Document_Close()\r\nSub Document_New()",
       ModuleKind::Document,
       {"Document_Open", "Document_Close", "Document_New"}},
      {"Sub Workbook_Open()\r\nEnd Sub\r\nSub Workbook_BeforeClose(Cancel As Boolean)",
       ModuleKind::Document,
       {"Workbook_Open", "Workbook_BeforeClose"}},
      {"Sub Document_Open()", ModuleKind::Standard, {}},
      // Comments, strings and other statements name no procedure.
      {"' Sub AutoOpen()", ModuleKind::Standard, {}},
      {"Rem Sub AutoOpen()", ModuleKind::Standard, {}},
      {"  rem\tSub AutoOpen()", ModuleKind::Standard, {}},
      {"MsgBox \"Sub AutoOpen()\"", ModuleKind::Standard, {}},
      {"x = 1 ' Sub AutoOpen()", ModuleKind::Standard, {}},
      {"Declare Sub AutoOpen Lib \"user32\" ()", ModuleKind::Standard, {}},
      {"Call AutoOpen", ModuleKind::Standard, {}},
      {"End Sub", ModuleKind::Standard, {}},
      {"Sub AutoOpener()", ModuleKind::Standard, {}},
      {"Sub AcadDocument_()", ModuleKind::Document, {}},
      {"Subroutine AutoOpen()", ModuleKind::Standard, {}},
      // A line continued with " _" is one statement, a comment's too.
      {"Private _\r\n  Sub AutoClose()", ModuleKind::Standard, {"AutoClose"}},
      {"' a comment _\r\nSub AutoNew()", ModuleKind::Standard, {}},
      {"Remark = 1\r\nSub AutoNew()", ModuleKind::Standard, {"AutoNew"}},
      // An underscore with no blank before it ends a name and continues nothing: the next line is
      // a statement of its own.
      {"' a comment_\r\nSub AutoNew()", ModuleKind::Standard, {"AutoNew"}},
      {"x = total_\r\nSub AutoOpen()", ModuleKind::Standard, {"AutoOpen"}},
  };
}

void PrintTo(const AutoRunProceduresRow& row, std::ostream* out) { *out << row.source; }

class AutoRunProcedures : public testing::TestWithParam<AutoRunProceduresRow> {};

TEST_P(AutoRunProcedures, FindsTheDeclarationsThatRunByThemselves) {
  const AutoRunProceduresRow& test = GetParam();
  // Whole lists are compared, so a missing name, an extra one or a changed order fails the row.
  EXPECT_EQ(vba::AutoRunProcedures(test.source, test.kind), test.names) << test.source;
}

INSTANTIATE_TEST_SUITE_P(Rows, AutoRunProcedures, testing::ValuesIn(AutoRunProceduresRows()),
                         [](const testing::TestParamInfo<AutoRunProceduresRow>& info) {
                           // Two rows can have the same source and differ only in kind, as the
                           // AcadDocument_BeginSave ones do. Without the index their names would
                           // clash, and GoogleTest requires them to be unique.
                           return RowName(std::to_string(info.index) + " " +
                                          std::string(info.param.source).substr(0, 40));
                         });

}  // namespace
