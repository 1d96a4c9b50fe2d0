// vbascan on Office files beside the drawings: an .xlsm whose project is a deflated zip member, a
// .ppt whose project is compressed, encrypted files, and the same from standard input.
#include "ParsedJsonLines.h"
#include "tests/support/OfficeFileWriter.h"
#include "tests/support/ZipWriter.h"

namespace {

using Json = nlohmann::json;

class OfficeFilesTest : public VbascanTest {};

std::string Text(const std::vector<unsigned char>& bytes) { return {bytes.begin(), bytes.end()}; }
std::vector<unsigned char> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TestProject Project() {
  TestProject project;
  project.modules = {{.name = "ThisWorkbook",
                      .kind = TestModuleKind::Document,
                      .source = "Attribute VB_Name = \"ThisWorkbook\"\r\nSub Workbook_Open()\r\n"
                                "End Sub\r\n"}};
  return project;
}

WrittenZip Xlsm() {
  return WriteZip({{.name = "[Content_Types].xml", .bytes = Bytes("<Types/>")},
                   {.name = "xl/workbook.xml", .bytes = Bytes("<workbook/>")},
                   {.name = "xl/vbaProject.bin", .bytes = WriteVbaProject(Project()).bytes}});
}

TEST_F(OfficeFilesTest, FindsTheProjectsThatOfficeFilesCompress) {
  const WrittenZip xlsm = Xlsm();
  Write("report.xlsm", Text(xlsm.bytes));
  Write("slides.ppt", Text(WritePowerPoint({.project = Project()}).file.bytes));
  Write("letter.docx",
        Text(WriteZip({{.name = "word/document.xml", .bytes = Bytes("<d/>")}}).bytes));
  const ProcessResult lines = Run({"--no-summary", "letter.docx", "report.xlsm", "slides.ppt"});
  EXPECT_EQ(lines.exitStatus, 1) << lines.Describe();
  EXPECT_EQ(lines.output, "letter.docx: clean\nreport.xlsm: macros\nslides.ppt: macros\n")
      << lines.Describe();

  const ProcessResult json = Run({"--json", "report.xlsm"});
  const std::vector<Json> records = ParsedLines(json);
  ASSERT_EQ(records.size(), 2U) << json.Describe();
  EXPECT_EQ(records[0]["verdict"], "macros");
  EXPECT_EQ(records[0]["hidden_in"], (Json{{"container", "zip member xl/vbaProject.bin"},
                                           {"stored_at", xlsm.localHeaders[2]}}));

  // --inspect reads the project from the inflated member.
  const ProcessResult inspected = Run({"--inspect", "--no-summary", "report.xlsm"});
  EXPECT_EQ(inspected.exitStatus, 1) << inspected.Describe();
  EXPECT_EQ(inspected.output,
            "report.xlsm: macros\n"
            "\tfound in: zip member xl/vbaProject.bin, stored at offset " +
                std::to_string(xlsm.localHeaders[2]) +
                "\n"
                "\tproject: VBAProject, code page 1252, at offset 0 in it\n"
                "\tlevel: notice (nothing found)\n"
                "\tmodule: ThisWorkbook (document), 2 lines of code\n"
                "\tauto-run: Workbook_Open in ThisWorkbook\n")
      << inspected.Describe();

  // And from the inflated storage of a presentation, which the JSON record names.
  const ProcessResult slides = Run({"--inspect", "--json", "slides.ppt"});
  const std::vector<Json> slideRecords = ParsedLines(slides);
  ASSERT_EQ(slideRecords.size(), 2U) << slides.Describe();
  EXPECT_EQ(slideRecords[0]["hidden_in"]["container"], "PowerPoint compressed storage");
  EXPECT_EQ(slideRecords[0]["project"]["modules"][0]["name"], "ThisWorkbook") << slides.Describe();
  EXPECT_EQ(slideRecords[0]["project"]["problems"], Json::array()) << slides.Describe();
}

TEST_F(OfficeFilesTest, EncryptedOfficeFilesAreErrorsNeverClean) {
  Write("agile.xlsx", Text(WriteEncryptedPackage(EncryptionForm::Agile).bytes));
  Write("standard.docx", Text(WriteEncryptedPackage(EncryptionForm::Standard42).bytes));
  Write("secret.doc", Text(WriteWordDocument(true, std::nullopt).bytes));
  Write("secret-macros.xls", Text(WriteWorkbook(true, Project()).bytes));
  std::vector<ZipMember> members = {
      {.name = "xl/vbaProject.bin", .bytes = WriteVbaProject(Project()).bytes, .encrypted = true}};
  Write("zipped.xlsm", Text(WriteZip(members).bytes));
  const ProcessResult lines = Run({"--no-summary", "agile.xlsx", "secret-macros.xls", "secret.doc",
                                   "standard.docx", "zipped.xlsm"});
  EXPECT_EQ(lines.exitStatus, 3) << lines.Describe();
  EXPECT_EQ(lines.output, "secret-macros.xls: macros\n") << lines.Describe();
  EXPECT_EQ(lines.errors,
            "vbascan: agile.xlsx: File is encrypted.\n"
            "vbascan: secret.doc: File is encrypted.\n"
            "vbascan: standard.docx: File is encrypted.\n"
            "vbascan: zipped.xlsm: File is encrypted.\n")
      << lines.Describe();

  const ProcessResult json = Run({"--json", "agile.xlsx"});
  EXPECT_EQ(json.exitStatus, 2) << json.Describe();
  const std::vector<Json> records = ParsedLines(json);
  ASSERT_EQ(records.size(), 2U) << json.Describe();
  EXPECT_EQ(records[0]["verdict"], "error");
  EXPECT_EQ(records[0]["error_code"], 6002);
}

TEST_F(OfficeFilesTest, StandardInputIsLookedIntoAsAFileIs) {
  ProcessRequest xlsm;
  xlsm.standardInput = Text(Xlsm().bytes);
  const ProcessResult found = Run({"--no-summary", "-"}, xlsm);
  EXPECT_EQ(found.exitStatus, 1) << found.Describe();
  EXPECT_EQ(found.output, "-: macros\n") << found.Describe();
  // --inspect reads the project from the member inflated out of the bytes kept.
  const ProcessResult inspected = Run({"--inspect", "--no-summary", "-"}, xlsm);
  EXPECT_EQ(inspected.exitStatus, 1) << inspected.Describe();
  ASSERT_GE(Pieces(inspected.output).size(), 5U) << inspected.Describe();
  EXPECT_EQ(Pieces(inspected.output).at(1),
            "\tfound in: zip member xl/vbaProject.bin, stored at offset " +
                std::to_string(Xlsm().localHeaders[2]))
      << inspected.Describe();
  EXPECT_EQ(Pieces(inspected.output).at(4), "\tmodule: ThisWorkbook (document), 2 lines of code")
      << inspected.Describe();

  ProcessRequest encrypted;
  encrypted.standardInput = Text(WriteEncryptedPackage(EncryptionForm::Standard32).bytes);
  const ProcessResult error = Run({"--no-summary", "-"}, encrypted);
  EXPECT_EQ(error.exitStatus, 2) << error.Describe();
  EXPECT_EQ(error.errors, "vbascan: -: File is encrypted.\n") << error.Describe();
}

}  // namespace
