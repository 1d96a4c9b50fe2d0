// --state FILE: a second run skips the files that did not change, with their kept verdicts, and
// scans every file whose size, times or identity changed; a state it cannot trust is ignored.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "ParsedJsonLines.h"

namespace {

using Json = nlohmann::json;

class StateTest : public VbascanTest {
 protected:
  // A state keeps only files whose last change is a while before the run (a file system's stamps
  // may step by 2 s): the tree is made, then left alone for longer than that.
  void SetUp() override {
    Write("tree/a-macros.dwg", BytesWithMarker(100, 100));
    Write("tree/b-clean.dwg", CleanBytes(300));
    Write("tree/c/d-clean.dwg", CleanBytes(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  }

  // The file records of a run, by path.
  static std::map<std::string, Json> Records(const ProcessResult& run) {
    std::map<std::string, Json> records;
    for (Json& record : ParsedLines(run)) {
      if (record["type"] == "file") {
        std::string path = record["path"];
        records.emplace(std::move(path), std::move(record));
      }
    }
    return records;
  }

  [[nodiscard]] std::string Read(const std::string& name) const {
    std::ifstream in(Folder() / name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
};

TEST_F(StateTest, ASecondRunSkipsUnchangedFilesWithTheirVerdicts) {
  const ProcessResult first = Run({"--json", "--state", "state", "tree"});
  const ProcessResult second = Run({"--json", "--state", "state", "tree"});
  EXPECT_EQ(second.exitStatus, 1) << second.Describe();
  const auto scanned = Records(first);
  const auto cached = Records(second);
  ASSERT_EQ(scanned.size(), 3U) << first.Describe();
  ASSERT_EQ(cached.size(), 3U) << second.Describe();
  for (const auto& [path, record] : cached) {
    const Json& before = scanned.at(path);
    EXPECT_EQ(before["cached"], false) << first.Describe();
    EXPECT_EQ(record["cached"], true) << second.Describe();
    for (const char* key : {"verdict", "marker_offset", "size", "mtime"}) {
      EXPECT_EQ(record[key], before[key]) << key << "\n" << second.Describe();
    }
    EXPECT_EQ(record["bytes_read"], 0) << second.Describe();  // not read at all
  }
  EXPECT_EQ(ParsedLines(second).back()["bytes_read"], 0) << second.Describe();
  // Nothing is left beside the state but the state.
  for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "state" || name == "tree") << name;
  }
}

// Each change the state must see: the bytes with the size kept, the modification time put back
// after a change (the change time still moves), and another file renamed into the name.
TEST_F(StateTest, AFileChangedInAnyWayIsScannedAgain) {
  ASSERT_EQ(Run({"--json", "--state", "state", "tree"}).exitStatus, 1);
  const auto kept = std::filesystem::last_write_time(Folder() / "tree/b-clean.dwg");
  Write("tree/a-macros.dwg", CleanBytes(221));           // same size, now clean
  Write("tree/b-clean.dwg", BytesWithMarker(100, 179));  // same size, now macros
  std::filesystem::last_write_time(Folder() / "tree/b-clean.dwg", kept);
  Write("other.dwg", BytesWithMarker(1, 28));  // the size of d-clean.dwg
  std::filesystem::last_write_time(
      Folder() / "other.dwg", std::filesystem::last_write_time(Folder() / "tree/c/d-clean.dwg"));
  std::filesystem::rename(Folder() / "other.dwg", Folder() / "tree/c/d-clean.dwg");
  const ProcessResult run = Run({"--json", "--state", "state", "tree"});
  const auto records = Records(run);
  ASSERT_EQ(records.size(), 3U) << run.Describe();
  EXPECT_EQ(records.at(WalkJoined("tree/a-macros.dwg"))["verdict"], "clean") << run.Describe();
  EXPECT_EQ(records.at(WalkJoined("tree/b-clean.dwg"))["verdict"], "macros") << run.Describe();
  EXPECT_EQ(records.at(WalkJoined("tree/c/d-clean.dwg"))["verdict"], "macros") << run.Describe();
  for (const auto& [path, record] : records) {
    EXPECT_EQ(record["cached"], false) << path << "\n" << run.Describe();
  }
}

struct UntrustedState {
  const char* name;
  // Makes the state's bytes from a whole state written by a run.
  std::string (*spoil)(const std::string& whole);
};

const UntrustedState UntrustedStates[] = {
    {"AnotherProgramsFile", [](const std::string&) { return std::string{"PATH\tSIZE\n"}; }},
    {"AnotherVersion",
     [](const std::string& whole) { return "vbascan state 99" + whole.substr(whole.find('\n')); }},
    // A verdict turned from clean to macros: a state that lied would be believed.
    {"AVerdictAltered",
     [](const std::string& whole) {
       std::string altered = whole;
       altered[altered.find("\nc\t") + 1] = 'm';
       return altered;
     }},
    {"CutShort", [](const std::string& whole) { return whole.substr(0, whole.size() / 2); }},
    {"Empty", [](const std::string&) { return std::string{}; }},
};

class UntrustedStateTest : public StateTest,
                           public ::testing::WithParamInterface<UntrustedState> {};

// A state that cannot be trusted is said so and ignored: every file is scanned, and the state is
// written anew, so that the run after trusts it again.
TEST_P(UntrustedStateTest, IsIgnoredWithAWarningAndWrittenAnew) {
  ASSERT_EQ(Run({"--json", "--state", "state", "tree"}).exitStatus, 1);
  Write("state", GetParam().spoil(Read("state")));
  const ProcessResult run = Run({"--json", "--state", "state", "tree"});
  EXPECT_EQ(run.exitStatus, 1) << run.Describe();
  EXPECT_NE(run.errors.find("vbascan: --state state: "), std::string::npos) << run.Describe();
  EXPECT_NE(run.errors.find("it is not trusted"), std::string::npos) << run.Describe();
  const auto records = Records(run);
  ASSERT_EQ(records.size(), 3U) << run.Describe();
  EXPECT_EQ(records.at(WalkJoined("tree/b-clean.dwg"))["verdict"], "clean") << run.Describe();
  for (const auto& [path, record] : records) {
    EXPECT_EQ(record["cached"], false) << path << "\n" << run.Describe();
  }
  const ProcessResult after = Run({"--json", "--state", "state", "tree"});
  EXPECT_EQ(after.errors.find("not trusted"), std::string::npos) << after.Describe();
  for (const auto& [path, record] : Records(after)) {
    EXPECT_EQ(record["cached"], true) << path << "\n" << after.Describe();
  }
}

INSTANTIATE_TEST_SUITE_P(States, UntrustedStateTest, ::testing::ValuesIn(UntrustedStates),
                         [](const ::testing::TestParamInfo<UntrustedState>& info) {
                           return std::string{info.param.name};
                         });

// Standard input has no stamp to compare: it is scanned every time and kept in no state.
TEST_F(StateTest, StandardInputIsNeverCached) {
  ProcessRequest input;
  input.standardInput = BytesWithMarker(5, 5);
  for (int run = 0; run < 2; ++run) {
    const ProcessResult scanned = Run({"--json", "--state", "state", "-"}, input);
    const std::vector<Json> records = ParsedLines(scanned);
    ASSERT_EQ(records.size(), 2U) << scanned.Describe();
    EXPECT_EQ(records[0]["cached"], false) << scanned.Describe();
    EXPECT_EQ(records[0]["verdict"], "macros") << scanned.Describe();
  }
}

// A digest is taken from the state only where one was kept; --inspect reads no project of a file
// it did not read.
TEST_F(StateTest, HashAndInspectWithCachedFiles) {
  ASSERT_EQ(Run({"--json", "--state", "state", "tree"}).exitStatus, 1);
  const ProcessResult hashing = Run({"--json", "--hash", "--state", "state", "tree"});
  const ProcessResult hashed = Run({"--json", "--hash", "--state", "state", "tree"});
  const auto first = Records(hashing);
  const auto second = Records(hashed);
  ASSERT_EQ(second.size(), 3U) << hashed.Describe();
  for (const auto& [path, record] : second) {
    EXPECT_EQ(first.at(path)["cached"], false) << hashing.Describe();
    EXPECT_EQ(record["cached"], true) << hashed.Describe();
    EXPECT_EQ(record["sha256"], first.at(path)["sha256"]) << hashed.Describe();
    EXPECT_TRUE(record["sha256"].is_string()) << hashed.Describe();
  }
  const ProcessResult inspected = Run({"--json", "--inspect", "--state", "state", "tree"});
  const auto inspectedRecords = Records(inspected);
  const Json& macros = inspectedRecords.at(WalkJoined("tree/a-macros.dwg"));
  EXPECT_EQ(macros["cached"], true) << inspected.Describe();
  EXPECT_TRUE(macros["project"].is_null()) << inspected.Describe();
}

TEST_F(StateTest, AStateThatCannotBeWrittenIsAFailureOfTheRun) {
  const ProcessResult run = Run({"--state", "missing/state", "tree/b-clean.dwg"});
  EXPECT_EQ(run.exitStatus, 2) << run.Describe();
  EXPECT_NE(run.errors.find("vbascan: --state missing/state: the new state could not be written"),
            std::string::npos)
      << run.Describe();
  EXPECT_EQ(Run({"--state", "-", "tree"}).exitStatus, 64);
}

}  // namespace
