// --inspect and --source: the project of each file with macros, found from its marker, in the
// line output and in JSON; and encrypted drawings, which are never called clean.
#include "ParsedJsonLines.h"

namespace {

using Json = nlohmann::json;

class InspectTest : public VbascanTest {};

// The first 0x80 bytes of a drawing's header as the 2004 format and later lay them out: its
// version, five zero bytes, the maintenance version (0x0B), a byte of 0, 1 or 3 (0x0C), the
// code page (0x13), the security flags at 0x18, the address of the project's section at 0x24 and
// 0x80 at 0x28.
std::string DrawingHeader(const std::string& version, std::uint32_t securityFlags = 0,
                          std::uint32_t projectSection = 0) {
  std::string header(0x80, '\0');
  header.replace(0, version.size(), version);
  header[0x0B] = '\x6D';
  header[0x0C] = '\x03';
  header[0x13] = '\x1E';
  header[0x28] = '\x80';
  for (std::size_t index = 0; index < 4; ++index) {
    header[0x18 + index] = static_cast<char>(securityFlags >> (8 * index));
    header[0x24 + index] = static_cast<char>(projectSection >> (8 * index));
  }
  return header;
}

TEST_F(InspectTest, AnEncryptedDrawingWithoutTheMarkerIsAnErrorAndWithItMacros) {
  Write("encrypted.dwg", DrawingHeader("AC1018", 0x0001) + CleanBytes(3000));
  Write("encrypted-macros.dwg", DrawingHeader("AC1027", 0x0003) + BytesWithMarker(100, 100));
  Write("properties-only.dwg", DrawingHeader("AC1018", 0x0002) + CleanBytes(3000));
  const ProcessResult lines =
      Run({"encrypted.dwg", "encrypted-macros.dwg", "properties-only.dwg", "--no-summary"});
  EXPECT_EQ(lines.exitStatus, 3) << lines.Describe();
  EXPECT_EQ(lines.output, "encrypted-macros.dwg: macros\nproperties-only.dwg: clean\n");
  EXPECT_EQ(lines.errors, "vbascan: encrypted.dwg: File is encrypted.\n");

  const ProcessResult json = Run({"--json", "encrypted.dwg"});
  EXPECT_EQ(json.exitStatus, 2) << json.Describe();
  const std::vector<Json> records = ParsedLines(json);
  ASSERT_EQ(records.size(), 2U) << json.Describe();
  EXPECT_EQ(records[0]["verdict"], "error");
  EXPECT_EQ(records[0]["error_code"], 6002);
  EXPECT_EQ(records[0]["error_message"], "File is encrypted");

  // With --inspect the error record tells what the header says.
  const ProcessResult inspectedJson = Run({"--inspect", "--json", "encrypted.dwg"});
  EXPECT_EQ(inspectedJson.exitStatus, 2) << inspectedJson.Describe();
  const std::vector<Json> inspectedRecords = ParsedLines(inspectedJson);
  ASSERT_EQ(inspectedRecords.size(), 2U) << inspectedJson.Describe();
  EXPECT_EQ(inspectedRecords[0]["error_code"], 6002);
  EXPECT_EQ(inspectedRecords[0]["drawing"],
            Json::parse(R"({"version":"AC1018","format":"2004","encrypted":true,)"
                        R"("project_section":false,"project_section_address":null})"));
  EXPECT_EQ(inspectedRecords[0]["project"], nullptr);

  // --inspect tells what the header says of a drawing with macros.
  const ProcessResult inspected = Run({"--inspect", "encrypted-macros.dwg"});
  EXPECT_EQ(inspected.exitStatus, 1) << inspected.Describe();
  EXPECT_TRUE(inspected.output.starts_with(
      "encrypted-macros.dwg: macros\n"
      "\tdrawing: AC1027, the 2013 format; its header announces no project section; its data "
      "is encrypted\n"))
      << inspected.Describe();

  // Standard input is judged the same way.
  ProcessRequest request;
  request.standardInput = DrawingHeader("AC1018", 0x0001) + CleanBytes(100);
  const ProcessResult piped = Run({"-"}, request);
  EXPECT_EQ(piped.exitStatus, 2) << piped.Describe();
  EXPECT_EQ(piped.errors, "vbascan: -: File is encrypted.\n");
}

// The bytes of `text`, padded to 0x80 with blanks, and an odd byte at 0x18 where a drawing of the
// 2004 format keeps its security flags.
std::string TextWithOddFlags(const std::string& text) {
  std::string bytes = text;
  bytes.resize(0x80, ' ');
  bytes[0x18] = '3';
  return bytes;
}

TEST_F(InspectTest, OnlyDrawingsOfTheFormatsFrom2004OnAreEncrypted) {
  const struct {
    const char* file;
    std::string bytes;
    bool encrypted;
  } rows[] = {
      {"2004.dwg", DrawingHeader("AC1018", 0x0001), true},
      {"2007.dwg", DrawingHeader("AC1021", 0x0001), true},
      {"2010.dwg", DrawingHeader("AC1024", 0x0001), true},
      {"2013.dwg", DrawingHeader("AC1027", 0x0001), true},
      {"2018.dwg", DrawingHeader("AC1032", 0x0005), true},
      {"2018-signed.dwg", DrawingHeader("AC1032", 0x0030), false},
      {"list.csv", TextWithOddFlags("AC1020,widget,3\nAC1021,gadget,5\n"), false},
      {"list-2004.csv", TextWithOddFlags("AC1018,widget,3\n"), false},
      {"AC2000.dwg", DrawingHeader("AC2000", 0x0001), false},
      {"AC9999.dwg", DrawingHeader("AC9999", 0x0001), false},
      {"AC1019.dwg", DrawingHeader("AC1019", 0x0001), false},
      {"2000.dwg", DrawingHeader("AC1015", 0x0001), false},
  };
  for (const auto& row : rows) {
    Write(row.file, row.bytes + CleanBytes(500));
    const ProcessResult run = Run({"--inspect", "--json", row.file});
    const std::vector<Json> records = ParsedLines(run);
    ASSERT_EQ(records.size(), 2U) << run.Describe();
    if (row.encrypted) {
      EXPECT_EQ(run.exitStatus, 2) << run.Describe();
      EXPECT_EQ(records[0]["error_code"], 6002) << row.file;
      EXPECT_EQ(records[0]["drawing"]["encrypted"], true) << row.file;
    } else {
      EXPECT_EQ(run.exitStatus, 0) << run.Describe();
      EXPECT_EQ(records[0]["verdict"], "clean") << row.file;
      EXPECT_NE(records[0]["drawing"]["encrypted"], true) << row.file;
    }
  }
}

TEST_F(InspectTest, GoesWithTheLineOutputAndJsonOnly) {
  Write("a.dwg", BytesWithMarker(10, 10));
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--inspect", "-l", "a.dwg"},
                                             {"--inspect", "--files-without-macros", "a.dwg"},
                                             {"--inspect", "-q", "a.dwg"},
                                             {"--source", "a.dwg"},
                                             {"--inspect=0", "--source", "a.dwg"},
                                             {"--source", "--inspect=false", "a.dwg"}}) {
    const ProcessResult run = Run(arguments);
    EXPECT_EQ(run.exitStatus, 64) << run.Describe();
    EXPECT_EQ(run.output, "") << run.Describe();
  }
}

TEST_F(InspectTest, AMarkerOutsideAnyCompoundFileIsAProblemAndTheVerdictStays) {
  // The marker with "_" before it, as a directory entry's name begins, but no compound file.
  Write("2004.dwg", DrawingHeader("AC1018", 0, 0x1240) + CleanBytes(2000) + "_" + '\0' +
                        BytesWithMarker(0, 500));
  Write("2000.dwg",
        DrawingHeader("AC1015") + CleanBytes(2000) + "_" + '\0' + BytesWithMarker(0, 500));
  Write("near-start.dwg", BytesWithMarker(30, 30));  // no room for a compound file's header
  Write("clean.dwg", DrawingHeader("AC1032") + CleanBytes(1000));
  const ProcessResult run =
      Run({"--inspect", "2004.dwg", "2000.dwg", "near-start.dwg", "clean.dwg", "--no-summary"});
  EXPECT_EQ(run.exitStatus, 1) << run.Describe();
  const std::string notFound =
      "\tproject: not found\n"
      "\tproblem: no compound file before the marker holds the _VBA_PROJECT entry in its "
      "directory";
  // A header of the 2004 format whose second part does not decrypt has no page map to read: that
  // is said first, then what the bytes around the marker gave.
  EXPECT_EQ(run.output,
            "2004.dwg: macros\n"
            "\tdrawing: AC1018, the 2004 format; its header announces a project section\n"
            "\tproject: not found\n"
            "\tproblem: the drawing's pages are damaged: its header at offset 128 does not decrypt "
            "to the header's identifier; the project was looked for in the bytes around the "
            "marker\n"
            "2000.dwg: macros\n"
            "\tdrawing: AC1015, the 2000 format\n" +
                notFound +
                "\n"
                "near-start.dwg: macros\n" +
                notFound +
                "\n"
                "clean.dwg: clean\n")
      << run.Describe();

  const ProcessResult json =
      Run({"--inspect", "--json", "2004.dwg", "clean.dwg", "near-start.dwg"});
  EXPECT_EQ(json.exitStatus, 1) << json.Describe();
  const std::vector<Json> records = ParsedLines(json);
  ASSERT_EQ(records.size(), 4U) << json.Describe();
  EXPECT_EQ(records[0]["verdict"], "macros");
  EXPECT_EQ(records[0]["drawing"],
            Json::parse(R"({"version":"AC1018","format":"2004","encrypted":false,)"
                        R"("project_section":true,"project_section_address":4672})"));
  const Json& project = records[0]["project"];
  EXPECT_TRUE(project["offset"].is_null());
  EXPECT_TRUE(project["name"].is_null());
  EXPECT_EQ(project["modules"], Json::array());
  EXPECT_EQ(project["empty"], false);
  EXPECT_TRUE(project["problem"].get<std::string>().starts_with("the drawing's pages are damaged"));
  ASSERT_EQ(project["problems"].size(), 2U) << project.dump(2);
  EXPECT_EQ(project["problems"][0]["kind"], "damaged drawing");
  EXPECT_EQ(project["problems"][0]["where"], "offset 128");
  EXPECT_TRUE(project["problems"][1]["message"].get<std::string>().starts_with("no compound file"));
  EXPECT_TRUE(project["orphaned"].is_null());
  // A clean file has no project; a file that is no drawing has no drawing.
  EXPECT_EQ(records[1]["drawing"]["version"], "AC1032");
  EXPECT_TRUE(records[1]["project"].is_null());
  EXPECT_TRUE(records[2]["drawing"].is_null());
  EXPECT_TRUE(records[2]["project"].is_object());

  // Without --inspect the records are as they always were.
  const std::vector<Json> plain = ParsedLines(Run({"--json", "2004.dwg"}));
  ASSERT_FALSE(plain.empty());
  EXPECT_FALSE(plain[0].contains("project"));
  EXPECT_FALSE(plain[0].contains("drawing"));
}

}  // namespace
