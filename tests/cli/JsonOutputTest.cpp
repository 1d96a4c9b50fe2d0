// --json: one JSON object per file and a summary, read back with a JSON parser field by field.
#include "ParsedJsonLines.h"

namespace {

using Json = nlohmann::json;

class JsonOutputTest : public VbascanTest {};

TEST_F(JsonOutputTest, EachKindOfResultHasItsFields) {
  Write("tree/a-found.dwg", BytesWithMarker(1000, 3979));  // 5000 bytes, marker at 1000
  Write("tree/b-clean.dwg", CleanBytes(3000));
  Write("tree/c-empty.dwg", "");
  MakeSkippedEntry("tree/d-skipped");
  const ProcessResult run = Run({"--json", "tree", "missing.dwg"});
  ASSERT_EQ(run.exitStatus, 3) << run.Describe();
  EXPECT_EQ(run.errors.find("vbascan: tree"), std::string::npos)
      << "failures belong in the JSON records\n"
      << run.Describe();
  const std::vector<Json> records = ParsedLines(run);
  ASSERT_EQ(records.size(), 6U) << run.Describe();

  const Json& found = records[0];
  EXPECT_EQ(found["type"], "file");
  EXPECT_EQ(found["path"], WalkJoined("tree/a-found.dwg"));
  EXPECT_EQ(found["verdict"], "macros");
  EXPECT_EQ(found["size"], 5000);
  EXPECT_EQ(found["marker_offset"], 1000);
  // The scan reads at least to the marker's end, and never past the file's size.
  EXPECT_GE(found["bytes_read"], 1021);
  EXPECT_LE(found["bytes_read"], 5000);
  EXPECT_TRUE(found["error_code"].is_null());
  EXPECT_TRUE(found["reason"].is_null());
  EXPECT_FALSE(found.contains("path_base64"));

  const Json& clean = records[1];
  EXPECT_EQ(clean["verdict"], "clean");
  EXPECT_EQ(clean["size"], 3000);
  EXPECT_EQ(clean["bytes_read"], 3000);
  EXPECT_TRUE(clean["marker_offset"].is_null());

  const Json& empty = records[2];
  EXPECT_EQ(empty["verdict"], "clean");
  EXPECT_EQ(empty["size"], 0);
  EXPECT_EQ(empty["bytes_read"], 0);

  const Json& skipped = records[3];
  EXPECT_EQ(skipped["path"], WalkJoined("tree/d-skipped"));
  EXPECT_EQ(skipped["verdict"], "skipped");
  EXPECT_EQ(skipped["reason"], SkippedEntryReason);
  EXPECT_TRUE(skipped["size"].is_null());
  EXPECT_TRUE(skipped["error_code"].is_null());

  const Json& missing = records[4];
  EXPECT_EQ(missing["path"], "missing.dwg");
  EXPECT_EQ(missing["verdict"], "error");
  EXPECT_EQ(missing["error_code"], 2);
  EXPECT_EQ(missing["error_message"], "File not found");
  EXPECT_TRUE(missing["size"].is_null());

  const Json& summary = records[5];
  EXPECT_EQ(summary["type"], "summary");
  EXPECT_EQ(summary["files"], 5);
  EXPECT_EQ(summary["macros"], 1);
  EXPECT_EQ(summary["clean"], 2);
  EXPECT_EQ(summary["errors"], 1);
  EXPECT_EQ(summary["skipped"], 1);
  EXPECT_EQ(summary["bytes_read"], found["bytes_read"].get<int>() + 3000);
  EXPECT_EQ(summary["exit_status"], 3);
  EXPECT_TRUE(summary["elapsed_seconds"].is_number());
}

TEST_F(JsonOutputTest, CzechNamesStayAsTheyAre) {
  const std::string czech = "tree/výkres čp. 5.dwg";
  Write(czech, BytesWithMarker(0, 0));
  const ProcessResult run = Run({"--json", "tree"});
  ASSERT_EQ(run.exitStatus, 1) << run.Describe();
  const std::vector<Json> records = ParsedLines(run);
  ASSERT_EQ(records.size(), 2U) << run.Describe();
  EXPECT_EQ(records[0]["path"], WalkJoined(czech));
  EXPECT_EQ(records[0]["verdict"], "macros");
  EXPECT_FALSE(records[0].contains("path_base64"));
}

TEST_F(JsonOutputTest, StandardInputHasNoSize) {
  ProcessRequest request;
  request.standardInput = BytesWithMarker(70000, 500);
  const ProcessResult run = Run({"--json", "-"}, request);
  ASSERT_EQ(run.exitStatus, 1) << run.Describe();
  const std::vector<Json> records = ParsedLines(run);
  ASSERT_EQ(records.size(), 2U) << run.Describe();
  EXPECT_EQ(records[0]["path"], "-");
  EXPECT_TRUE(records[0]["size"].is_null());
  EXPECT_EQ(records[0]["marker_offset"], 70000);
  EXPECT_GE(records[0]["bytes_read"], 70021);
  EXPECT_LE(records[0]["bytes_read"], 70521);
  EXPECT_EQ(records[1]["files"], 1);
}

}  // namespace
