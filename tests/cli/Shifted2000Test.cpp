// vbascan on drawings of the 2000 format whose project's data lies off byte boundaries: the
// verdict, the JSON record and what --inspect reads, and the damaged kinds.
#include "ParsedJsonLines.h"
#include "tests/support/Drawing2000Writer.h"
#include "tests/support/VbaProjectWriter.h"

namespace {

using Json = nlohmann::json;

class Shifted2000Test : public VbascanTest {};

std::string Text(const std::vector<unsigned char>& bytes) { return {bytes.begin(), bytes.end()}; }

TestProject ProjectWithMacro() {
  TestProject project;
  project.name = "Stavba";
  project.modules = {{.name = "ThisDrawing",
                      .kind = TestModuleKind::Document,
                      .source = "Attribute VB_Name = \"ThisDrawing\"\r\n"
                                "Sub AcadStartup()\r\n"
                                "    Shell \"cmd\"\r\n"
                                "End Sub\r\n"}};
  return project;
}

WrittenDrawing2000 DrawingAtBit(unsigned offset, std::vector<unsigned char> project) {
  return WriteDrawing2000(LayoutAtBit(offset, std::move(project)));
}

TEST_F(Shifted2000Test, AProjectAtAnyBitIsMacrosAndInspectReadsIt) {
  const std::vector<unsigned char> project = WriteVbaProject(ProjectWithMacro()).bytes;
  for (unsigned offset = 0; offset < 8; ++offset) {
    const WrittenDrawing2000 drawing = DrawingAtBit(offset, project);
    const std::string name = "bit" + std::to_string(offset) + ".dwg";
    Write(name, Text(drawing.bytes));
    const ProcessResult plain = Run({name});
    EXPECT_EQ(plain.exitStatus, 1) << plain.Describe();
    EXPECT_EQ(plain.output, name + ": macros\n") << plain.Describe();

    const ProcessResult inspected = Run({"--inspect", name});
    EXPECT_EQ(inspected.exitStatus, 1) << inspected.Describe();
    // The realigned bytes begin with the file, so the compound file's offset in them is the
    // byte of the file in which its first bit lies.
    const std::string foundIn = offset == 0 ? ""
                                            : "\tfound in: object data " + std::to_string(offset) +
                                                  " bits off byte boundaries, stored at offset 0\n";
    EXPECT_EQ(inspected.output,
              name + ": macros\n" + "\tdrawing: AC1015, the 2000 format\n" + foundIn +
                  "\tproject: Stavba, code page 1252, at offset " +
                  std::to_string(drawing.ProjectByte()) + (offset == 0 ? "" : " in it") +
                  "\n"
                  "\tlevel: suspicious (AcadStartup in ThisDrawing calls Shell)\n"
                  "\tmodule: ThisDrawing (document), 3 lines of code\n"
                  "\tfinding: runs programs, line 2 in AcadStartup: Shell \"cmd\"\n"
                  "\tauto-run: AcadStartup in ThisDrawing\n")
        << inspected.Describe();
  }
  // From standard input, as a mail gateway passes an attachment: the stream's bytes are kept and
  // searched at every bit once it ends.
  ProcessRequest piped;
  piped.standardInput = Text(DrawingAtBit(3, project).bytes);
  const ProcessResult attachment = Run({"--no-summary", "-"}, piped);
  EXPECT_EQ(attachment.exitStatus, 1) << attachment.Describe();
  EXPECT_EQ(attachment.output, "-: macros\n") << attachment.Describe();
}

TEST_F(Shifted2000Test, JsonNamesWhereTheProjectWasFound) {
  const WrittenDrawing2000 drawing = DrawingAtBit(6, WriteVbaProject(ProjectWithMacro()).bytes);
  Write("zdi.dwg", Text(drawing.bytes));
  const std::vector<Json> records = ParsedLines(Run({"--json", "--inspect", "zdi.dwg"}));
  ASSERT_EQ(records.size(), 2U);
  const Json& record = records[0];
  EXPECT_EQ(record["verdict"], "macros");
  EXPECT_EQ(record["marker_offset"], nullptr);
  EXPECT_EQ(record["bytes_read"], drawing.bytes.size());
  EXPECT_EQ(record["hidden_in"],
            Json::parse(R"({"container": "object data 6 bits off byte boundaries",
                            "stored_at": 0})"));
  EXPECT_EQ(record["project"]["name"], "Stavba");
  EXPECT_EQ(record["project"]["offset"], drawing.ProjectByte());
  EXPECT_EQ(record["project"]["problem"], nullptr);
  ASSERT_EQ(record["project"]["modules"].size(), 1U);
  EXPECT_EQ(record["project"]["modules"][0]["name"], "ThisDrawing");
}

TEST_F(Shifted2000Test, DamagedDrawingsKeepTheMarkersVerdict) {
  std::vector<unsigned char> noCompoundFile = WriteVbaProject(ProjectWithMacro()).bytes;
  std::fill_n(noCompoundFile.begin(), 8, 0);  // the compound file's signature
  const WrittenDrawing2000 unreadable = DrawingAtBit(3, noCompoundFile);
  Write("unreadable.dwg", Text(unreadable.bytes));
  const ProcessResult run = Run({"--inspect", "unreadable.dwg"});
  EXPECT_EQ(run.exitStatus, 1) << run.Describe();
  EXPECT_EQ(run.output,
            "unreadable.dwg: macros\n"
            "\tdrawing: AC1015, the 2000 format\n"
            "\tfound in: object data 3 bits off byte boundaries, stored at offset 0\n"
            "\tproject: not found\n"
            "\tproblem: no compound file before the marker holds the _VBA_PROJECT entry in its "
            "directory\n")
      << run.Describe();

  // The file ends inside the shifted marker: no marker, as for a marker cut on a byte boundary.
  const std::vector<unsigned char> project = WriteVbaProject(ProjectWithMacro()).bytes;
  const WrittenDrawing2000 drawing = DrawingAtBit(5, project);
  const std::size_t markerByte = drawing.ProjectByte() + (Text(project).find(MarkerBytes()));
  Write("cut.dwg", Text(drawing.bytes).substr(0, markerByte + 15));
  // A drawing older than 2000 holds no project: it is not looked into.
  std::vector<unsigned char> r14 = drawing.bytes;
  std::copy_n("AC1014", 6, r14.begin());
  Write("r14.dwg", Text(r14));
  const ProcessResult clean = Run({"cut.dwg", "r14.dwg"});
  EXPECT_EQ(clean.exitStatus, 0) << clean.Describe();
  EXPECT_EQ(clean.output, "cut.dwg: clean\nr14.dwg: clean\n") << clean.Describe();
}

}  // namespace
