// vbascan on drawings of the 2007 format whose project section is coded or compressed, so that
// the file's bytes do not show the marker: the verdict, JSON, --inspect, and damaged drawings.
#include "ParsedJsonLines.h"
#include "tests/support/Drawing2007Writer.h"
#include "tests/support/VbaProjectWriter.h"

namespace {

using Json = nlohmann::json;

class Drawing2007Test : public VbascanTest {};

std::string Text(const std::vector<unsigned char>& bytes) { return {bytes.begin(), bytes.end()}; }

TestProject SmallProject() {
  TestProject project;
  project.name = "Rozvody";
  project.modules = {{.name = "ThisDrawing",
                      .kind = TestModuleKind::Document,
                      .source = "Attribute VB_Name = \"ThisDrawing\"\r\n"
                                "Private Sub AcadDocument_Activate()\r\n"
                                "End Sub\r\n"}};
  return project;
}

// A 2007 drawing whose project section holds the project's compound file after a 16-byte prefix,
// its pages coded or stored, compressed or not, besides a header section and a preview.
WrittenDrawing2007 Drawing(bool coded, bool compressed, std::uint32_t projectAddress = 0x480) {
  std::vector<unsigned char> section(16, 0x11);
  const std::vector<unsigned char> project = WriteVbaProject(SmallProject()).bytes;
  section.insert(section.end(), project.begin(), project.end());
  Drawing2007Layout layout;
  layout.projectAddress = projectAddress;
  layout.sections.push_back({"AcDb:Header", std::vector<unsigned char>(2500, 0x20), true, true});
  layout.sections.push_back({"AcDb:Preview", std::vector<unsigned char>(800, 0x30), false});
  layout.sections.push_back({ProjectSection2007, section, coded, compressed, 0x1000});
  layout.pagesReversed = true;
  return WriteDrawing2007(layout);
}

const char* const ProjectLines =
    "\tproject: Rozvody, code page 1252, at offset 16 in it\n"
    "\tlevel: notice (nothing found)\n"
    "\tmodule: ThisDrawing (document), 2 lines of code\n"
    "\tauto-run: AcadDocument_Activate in ThisDrawing\n";

TEST_F(Drawing2007Test, ACodedOrCompressedProjectSectionIsMacrosAndInspectReadsIt) {
  const WrittenDrawing2007 coded = Drawing(true, false);
  const WrittenDrawing2007 compressed = Drawing(false, true);
  // The fault this mends: the file's bytes hold no marker, so the plain scan called it clean.
  ASSERT_EQ(Text(coded.bytes).find(MarkerBytes()), std::string::npos);
  ASSERT_EQ(Text(compressed.bytes).find(MarkerBytes()), std::string::npos);
  Write("coded.dwg", Text(coded.bytes));
  Write("compressed.dwg", Text(compressed.bytes));

  const ProcessResult lines = Run({"coded.dwg", "compressed.dwg", "--no-summary"});
  EXPECT_EQ(lines.exitStatus, 1) << lines.Describe();
  EXPECT_EQ(lines.output, "coded.dwg: macros\ncompressed.dwg: macros\n") << lines.Describe();

  const ProcessResult json = Run({"--json", "--no-summary", "coded.dwg"});
  const std::vector<Json> records = ParsedLines(json);
  ASSERT_EQ(records.size(), 2U) << json.Describe();  // the file's record and the summary
  EXPECT_EQ(records[0]["verdict"], "macros");
  EXPECT_EQ(records[0]["marker_offset"], nullptr);
  EXPECT_EQ(records[0]["bytes_read"], coded.bytes.size());
  EXPECT_EQ(records[0]["hidden_in"], (Json{{"container", "2007 drawing section AcDb:VBAProject"},
                                           {"stored_at", coded.sectionPages[2].front().at}}));

  const ProcessResult inspected = Run({"--inspect", "--no-summary", "coded.dwg", "compressed.dwg"});
  EXPECT_EQ(inspected.exitStatus, 1) << inspected.Describe();
  const std::string drawingLine =
      "\tdrawing: AC1021, the 2007 format; its header announces a project section\n";
  EXPECT_EQ(inspected.output,
            "coded.dwg: macros\n" + drawingLine +
                "\tfound in: 2007 drawing section AcDb:VBAProject, stored at offset " +
                std::to_string(coded.sectionPages[2].front().at) + "\n" + ProjectLines +
                "compressed.dwg: macros\n" + drawingLine +
                "\tfound in: 2007 drawing section AcDb:VBAProject, stored at offset " +
                std::to_string(compressed.sectionPages[2].front().at) + "\n" + ProjectLines)
      << inspected.Describe();

  // From standard input, as a mail gateway passes an attachment: the bytes kept are read.
  ProcessRequest piped;
  piped.standardInput = Text(coded.bytes);
  const ProcessResult attachment = Run({"--inspect", "--label", "vykres.dwg", "-"}, piped);
  EXPECT_EQ(attachment.exitStatus, 1) << attachment.Describe();
  EXPECT_EQ(Pieces(attachment.output).at(0), "vykres.dwg: macros") << attachment.Describe();
  EXPECT_NE(attachment.output.find(ProjectLines), std::string::npos) << attachment.Describe();
}

// A drawing whose project section is named but cannot be read whole is not called clean: the
// verdict is macros, and --inspect says what could not be read. Where nothing names a project,
// a drawing whose maps are damaged is scanned as before.
TEST_F(Drawing2007Test, ADamagedDrawingIsMacrosWhereItNamesAProjectAndCleanWhereNothingDoes) {
  // A compressed page garbled: its instructions no longer fit its data. (A page stored as it is
  // cannot tell its damage: parity is not checked.)
  WrittenDrawing2007 garbled = Drawing(true, true);
  const Written2007Page& page = garbled.sectionPages[2].front();
  std::fill_n(garbled.bytes.begin() + static_cast<std::ptrdiff_t>(page.at),
              static_cast<std::ptrdiff_t>(page.size), 0xFF);
  Write("garbled-page.dwg", Text(garbled.bytes));
  WrittenDrawing2007 cut = Drawing(true, false);
  cut.bytes.resize(cut.pageMapAt + 40);
  Write("cut-named.dwg", Text(cut.bytes));
  WrittenDrawing2007 cutUnnamed = Drawing(true, false, 0);
  cutUnnamed.bytes.resize(cutUnnamed.pageMapAt + 40);
  Write("cut-unnamed.dwg", Text(cutUnnamed.bytes));

  const ProcessResult run =
      Run({"--no-summary", "garbled-page.dwg", "cut-named.dwg", "cut-unnamed.dwg"});
  EXPECT_EQ(run.exitStatus, 1) << run.Describe();
  EXPECT_EQ(run.output, "garbled-page.dwg: macros\ncut-named.dwg: macros\ncut-unnamed.dwg: clean\n")
      << run.Describe();

  const ProcessResult inspected = Run({"--inspect", "--no-summary", "cut-named.dwg"});
  const std::vector<std::string> lines = Pieces(inspected.output);
  ASSERT_GE(lines.size(), 5U) << inspected.Describe();
  EXPECT_EQ(lines[2], "\tfound in: 2007 drawing section AcDb:VBAProject, stored at offset 1152");
  EXPECT_EQ(lines[4].rfind("\tproblem: the header names a project section at 1152, but its page "
                           "map could not be read: ",
                           0),
            0U)
      << inspected.Describe();

  const ProcessResult json = Run({"--inspect", "--json", "--no-summary", "garbled-page.dwg"});
  const std::vector<Json> records = ParsedLines(json);
  ASSERT_EQ(records.size(), 2U) << json.Describe();  // the file's record and the summary
  EXPECT_EQ(records[0]["verdict"], "macros");
  EXPECT_EQ(records[0]["project"]["problems"][0]["kind"], "damaged container") << json.Describe();
  EXPECT_EQ(records[0]["project"]["problems"][0]["where"], "2007 drawing section AcDb:VBAProject");
}

}  // namespace
