// vbascan on DXF drawings, ASCII and binary, whose project's bytes the object's groups cut so
// that the marker is not in the file: the verdict, where the project was found, what --inspect
// reads of it, and damaged drawings.
#include "ParsedJsonLines.h"
#include "scan/MarkerSearch.h"
#include "tests/support/DxfWriter.h"
#include "tests/support/VbaProjectWriter.h"

namespace {

using Json = nlohmann::json;

class DxfTest : public VbascanTest {};

const std::vector<unsigned char>& ProjectBytes() {
  static const std::vector<unsigned char> bytes = [] {
    TestProject project;
    project.modules = {{.name = "ThisDrawing",
                        .kind = TestModuleKind::Document,
                        .source = "Attribute VB_Name = \"ThisDrawing\"\r\n"
                                  "Private Sub AcadDocument_BeginSave(ByVal FileName As String)\r\n"
                                  "End Sub\r\n"}};
    return WriteVbaProject(project).bytes;
  }();
  return bytes;
}

// A drawing whose 310 groups cut the marker 9 bytes into it.
std::string Drawing(bool binary, const std::string& lineEnd = "\r\n",
                    std::optional<std::int32_t> count = std::nullopt) {
  DxfDrawing drawing{.binary = binary, .lineEnd = lineEnd};
  drawing.project = DxfProjectObject{.bytes = ProjectBytes(), .count = count};
  drawing.project->firstGroupBytes = FirstGroupCuttingMarker(FindMarker(ProjectBytes()), 9);
  return WriteDxf(drawing);
}

// Where the object's group 100 AcDbVbaProject begins: its code line, or its 2-byte code.
std::size_t Subclass(const std::string& file, bool binary, const std::string& lineEnd = "\r\n") {
  return binary ? file.find(std::string("d\0AcDbVbaProject", 16))
                : file.find("100" + lineEnd + "AcDbVbaProject");
}

const char* const ProjectLines =
    "\tproject: VBAProject, code page 1252, at offset 0 in it\n"
    "\tlevel: notice (nothing found)\n"
    "\tmodule: ThisDrawing (document), 2 lines of code\n"
    "\tauto-run: AcadDocument_BeginSave in ThisDrawing\n";

TEST_F(DxfTest, FindsAndReadsTheProjectOfAsciiAndBinaryDrawings) {
  const std::string crLf = Drawing(false);
  const std::string lf = Drawing(false, "\n");
  const std::string binary = Drawing(true);
  Write("plan.dxf", crLf);
  Write("rez.dxf", lf);
  Write("binarni.dxf", binary);
  Write("prazdny.dxf", WriteDxf({}));

  const ProcessResult plain = Run({"plan.dxf", "rez.dxf", "binarni.dxf", "prazdny.dxf"});
  EXPECT_EQ(plain.exitStatus, 1) << plain.Describe();
  EXPECT_EQ(plain.output,
            "plan.dxf: macros\nrez.dxf: macros\nbinarni.dxf: macros\nprazdny.dxf: clean\n")
      << plain.Describe();

  const ProcessResult run =
      Run({"--inspect", "--no-summary", "plan.dxf", "rez.dxf", "binarni.dxf", "prazdny.dxf"});
  EXPECT_EQ(run.exitStatus, 1) << run.Describe();
  EXPECT_EQ(run.output, "plan.dxf: macros\n\tfound in: DXF object VBA_PROJECT, stored at offset " +
                            std::to_string(Subclass(crLf, false)) + "\n" + ProjectLines +
                            "rez.dxf: macros\n\tfound in: DXF object VBA_PROJECT, stored at "
                            "offset " +
                            std::to_string(Subclass(lf, false, "\n")) + "\n" + ProjectLines +
                            "binarni.dxf: macros\n\tfound in: binary DXF object VBA_PROJECT, "
                            "stored at offset " +
                            std::to_string(Subclass(binary, true)) + "\n" + ProjectLines +
                            "prazdny.dxf: clean\n")
      << run.Describe();

  // From standard input, as a mail gateway passes an attachment, both kinds are looked into.
  for (const std::string* drawing : {&crLf, &binary}) {
    ProcessRequest piped;
    piped.standardInput = *drawing;
    const ProcessResult attachment = Run({"--no-summary", "-"}, piped);
    EXPECT_EQ(attachment.exitStatus, 1) << attachment.Describe();
    EXPECT_EQ(attachment.output, "-: macros\n") << attachment.Describe();
  }
}

TEST_F(DxfTest, JsonNamesTheObjectAndItsDamage) {
  const std::string file = Drawing(false, "\r\n", 10);
  Write("plan.dxf", file);
  const ProcessResult run = Run({"--inspect", "--json", "--no-summary", "plan.dxf"});
  EXPECT_EQ(run.exitStatus, 1) << run.Describe();
  const std::vector<Json> records = ParsedLines(run);
  ASSERT_EQ(records.size(), 2U) << run.Describe();  // the file, the summary
  EXPECT_EQ(records[0]["verdict"], "macros");
  EXPECT_TRUE(records[0]["marker_offset"].is_null());
  EXPECT_EQ(records[0]["bytes_read"], file.size());
  EXPECT_EQ(records[0]["hidden_in"],
            Json({{"container", "DXF object VBA_PROJECT"}, {"stored_at", Subclass(file, false)}}));
  EXPECT_TRUE(records[0]["drawing"].is_null());
  const Json& project = records[0]["project"];
  EXPECT_EQ(project["offset"], 0);
  EXPECT_EQ(project["modules"][0]["auto_run"], Json::parse(R"(["AcadDocument_BeginSave"])"));
  const std::string message =
      "its count says 10 bytes, its data holds " + std::to_string(ProjectBytes().size());
  EXPECT_EQ(project["problem"], message);
  EXPECT_EQ(project["problems"], Json::parse(R"([{"kind": "damaged container", "where": )"
                                             R"("DXF object VBA_PROJECT", "message": ")" +
                                             message + "\"}]"))
      << project.dump(2);
}

// Bad hexadecimal text in the line that holds the rest of the marker: the project's bytes were
// not seen, so the drawing is not called clean.
TEST_F(DxfTest, ADrawingWhoseProjectCannotBeDecodedIsAnError) {
  std::string file = Drawing(false);
  const std::size_t marker = FindMarker(ProjectBytes());
  const std::size_t firstGroup = FirstGroupCuttingMarker(marker, 9);
  const std::size_t markerLine = (marker + 9 - firstGroup) / 127 + 1;  // holds its byte 9 on
  std::size_t at = file.find("\n310\r\n");
  for (std::size_t line = 0; line < markerLine; ++line) {
    at = file.find("\n310\r\n", at + 1);
  }
  file[at + 6 + 3] = 'Q';
  Write("vadny.dxf", file);
  const ProcessResult run = Run({"vadny.dxf"});
  EXPECT_EQ(run.exitStatus, 2) << run.Describe();
  EXPECT_EQ(run.output, "") << run.Describe();
  EXPECT_EQ(run.errors, "vbascan: vadny.dxf: Invalid numeric input.\n") << run.Describe();
  const std::vector<Json> records = ParsedLines(Run({"--json", "--no-summary", "vadny.dxf"}));
  ASSERT_EQ(records.size(), 2U);
  EXPECT_EQ(records[0]["verdict"], "error");
  EXPECT_EQ(records[0]["error_code"], 106);
}

}  // namespace
