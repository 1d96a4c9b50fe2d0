// What lets the records of many runs be joined: --label, --hash, "mtime", --no-summary-record
// and --shard, each run as the real program.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>

#include "ParsedJsonLines.h"
#include "cli/run/Sha256.h"
#include "tests/support/Utf8Path.h"

namespace {

using Json = nlohmann::json;

std::string Sha256Of(const std::string& bytes) {
  Sha256 digest;
  digest.Update({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
  return HexDigest(digest.Finish());
}

ProcessRequest WithInput(std::string bytes) {
  ProcessRequest request;
  request.standardInput = std::move(bytes);
  return request;
}

constexpr std::size_t Block = std::size_t{256} * 1024;  // the scan's block

struct HashCase {
  const char* name;
  std::string bytes;
};

const HashCase HashCases[] = {
    {"MarkerNearTheStart", BytesWithMarker(100, 5000)},
    // The marker straddles the end of the first block.
    {"MarkerAcrossABlockEnd", BytesWithMarker(Block - 10, 1000)},
    // Twelve blocks, which without --hash would be read in stripes on several threads.
    {"LargeFileMarkerInTheMiddle", BytesWithMarker(6 * Block, 6 * Block)},
    {"LargeCleanFile", CleanBytes(12 * Block + 7)},
    {"Empty", ""},
};

class HashTest : public VbascanTest, public ::testing::WithParamInterface<HashCase> {};

// The digest is of every byte of the file, a file with macros read on past its marker, and the
// verdict and the marker's offset are those of a run without --hash; from standard input too.
TEST_P(HashTest, DigestsEveryByteAndKeepsTheVerdict) {
  const std::string& bytes = GetParam().bytes;
  Write("file.dwg", bytes);
  const ProcessResult plain = Run({"--json", "-j", "4", "file.dwg"});
  const ProcessResult hashed = Run({"--json", "--hash", "-j", "4", "file.dwg"});
  const ProcessResult piped =
      Run({"--json", "--hash", "--label", "mail.dwg", "-"}, WithInput(bytes));
  const std::vector<Json> plainRecords = ParsedLines(plain);
  ASSERT_EQ(plainRecords.size(), 2U) << plain.Describe();
  EXPECT_FALSE(plainRecords[0].contains("sha256")) << plain.Describe();
  for (const ProcessResult* run : {&hashed, &piped}) {
    ASSERT_EQ(run->exitStatus, plain.exitStatus) << run->Describe();
    const std::vector<Json> records = ParsedLines(*run);
    ASSERT_EQ(records.size(), 2U) << run->Describe();
    const Json& record = records[0];
    EXPECT_EQ(record["sha256"], Sha256Of(bytes)) << run->Describe();
    EXPECT_EQ(record["bytes_read"], bytes.size()) << run->Describe();
    EXPECT_EQ(records[1]["bytes_read"], bytes.size()) << run->Describe();
    EXPECT_EQ(record["verdict"], plainRecords[0]["verdict"]) << run->Describe();
    EXPECT_EQ(record["marker_offset"], plainRecords[0]["marker_offset"]) << run->Describe();
  }
  EXPECT_EQ(ParsedLines(piped)[0]["path"], "mail.dwg");
}

INSTANTIATE_TEST_SUITE_P(Files, HashTest, ::testing::ValuesIn(HashCases),
                         [](const ::testing::TestParamInfo<HashCase>& info) {
                           return std::string{info.param.name};
                         });

class FleetRecordsTest : public VbascanTest {};

TEST_F(FleetRecordsTest, HashIsNullWhereNoFileWasRead) {
  MakeSkippedEntry("tree/skipped");
  const ProcessResult run = Run({"--json", "--hash", "tree", "missing.dwg"});
  const std::vector<Json> records = ParsedLines(run);
  ASSERT_EQ(records.size(), 3U) << run.Describe();
  EXPECT_TRUE(records[0]["sha256"].is_null()) << run.Describe();
  EXPECT_TRUE(records[1]["sha256"].is_null()) << run.Describe();
}

// The modification time comes from the open file, in UTC with nine digits of the second; a
// stream and a file never opened have none.
TEST_F(FleetRecordsTest, RecordsCarryTheModificationTime) {
  using namespace std::chrono;
  Write("old.dwg", CleanBytes(10));
  // MinGW's library sets whole seconds only; elsewhere the fraction shows in nine digits.
  const nanoseconds fraction = OnWindows ? 0ns : 123456700ns;
  const sys_time<nanoseconds> when = sys_days{2021y / March / 4} + 5h + 6min + 7s + fraction;
  std::filesystem::last_write_time(Folder() / "old.dwg", file_clock::from_sys(when));
  const ProcessResult run = Run({"--json", "old.dwg", "-", "missing.dwg"}, WithInput("x"));
  const std::vector<Json> records = ParsedLines(run);
  ASSERT_EQ(records.size(), 4U) << run.Describe();
  EXPECT_EQ(records[0]["mtime"],
            OnWindows ? "2021-03-04T05:06:07.000000000Z" : "2021-03-04T05:06:07.123456700Z")
      << run.Describe();
  EXPECT_TRUE(records[1]["mtime"].is_null()) << run.Describe();
  EXPECT_TRUE(records[2]["mtime"].is_null()) << run.Describe();
}

TEST_F(FleetRecordsTest, LabelNamesStandardInputInLinesAndRecords) {
  const std::string attachment = BytesWithMarker(10, 10);
  const ProcessResult lines = Run({"--label", "příloha 1.dwg", "-"}, WithInput(attachment));
  EXPECT_EQ(lines.exitStatus, 1) << lines.Describe();
  EXPECT_EQ(lines.output, "příloha 1.dwg: macros\n") << lines.Describe();
  const ProcessResult listed = Run({"-l", "--label", "att.dwg", "-"}, WithInput(attachment));
  EXPECT_EQ(listed.output, "att.dwg\n") << listed.Describe();
  // Without "-" there is nothing to name.
  const ProcessResult alone = Run({"--label", "att.dwg", "file.dwg"});
  EXPECT_EQ(alone.exitStatus, 64) << alone.Describe();
}

TEST_F(FleetRecordsTest, NoSummaryRecordLeavesOnlyTheFileRecords) {
  Write("a.dwg", CleanBytes(10));
  Write("b.dwg", BytesWithMarker(1, 1));
  const ProcessResult run = Run({"--json", "--no-summary-record", "a.dwg", "b.dwg"});
  EXPECT_EQ(run.exitStatus, 1) << run.Describe();
  const std::vector<Json> records = ParsedLines(run);
  ASSERT_EQ(records.size(), 2U) << run.Describe();
  EXPECT_EQ(records[1]["type"], "file");
  // The summary line on standard error is --no-summary's to leave out.
  EXPECT_NE(run.errors.find("vbascan: 2 files"), std::string::npos) << run.Describe();
  EXPECT_EQ(Run({"--no-summary-record", "a.dwg"}).exitStatus, 64);
}

// A tree of nested folders with files of each verdict and an entry that is skipped.
void MakeTree(const VbascanTest& test,
              const std::function<void(const std::string&, const std::string&)>& write) {
  for (int index = 0; index < 60; ++index) {
    const std::string folder =
        index % 3 == 0 ? "tree/" : (index % 3 == 1 ? "tree/a/" : "tree/a/b/");
    write(folder + "f" + std::to_string(index) + ".dwg",
          index % 7 == 0 ? BytesWithMarker(5, 5) : CleanBytes(static_cast<std::size_t>(index)));
  }
  static_cast<void>(test);
}

class ShardTest : public VbascanTest {
 protected:
  void SetUp() override {
    MakeTree(*this,
             [this](const std::string& path, const std::string& bytes) { Write(path, bytes); });
    MakeSkippedEntry("tree/a/skipped");
    Write("named.dwg", BytesWithMarker(3, 3));
  }

  // The file records of a run, as lines, sorted.
  static std::multiset<std::string> FileRecords(const ProcessResult& run) {
    std::multiset<std::string> records;
    for (const Json& record : ParsedLines(run)) {
      if (record["type"] == "file") {
        records.insert(record.dump());
      }
    }
    return records;
  }
};

// N runs, one per shard, scan between them every file of a single run exactly once.
TEST_F(ShardTest, TheShardsTogetherMakeASingleRun) {
  const ProcessResult single = Run({"--json", "tree", "named.dwg"});
  const std::multiset<std::string> whole = FileRecords(single);
  ASSERT_EQ(whole.size(), 62U) << single.Describe();
  constexpr int Shards = 4;
  std::multiset<std::string> merged;
  int status = 0;
  for (int shard = 1; shard <= Shards; ++shard) {
    const std::string which = std::to_string(shard) + "/" + std::to_string(Shards);
    const ProcessResult run = Run({"--json", "--shard", which, "tree", "named.dwg"});
    const std::multiset<std::string> records = FileRecords(run);
    EXPECT_FALSE(records.empty()) << run.Describe();
    merged.insert(records.begin(), records.end());
    status |= run.exitStatus;
  }
  EXPECT_EQ(merged, whole);
  EXPECT_EQ(status, single.exitStatus);
}

// The hash is of the path below the folder named, so a root named another way, or a tree
// copied elsewhere, splits alike; the names of a shard are pinned, as every system must give
// them.
TEST_F(ShardTest, AShardIsTheSameWhereverTheTreeIsNamedFrom) {
  std::filesystem::rename(Folder() / "tree", Folder() / "copy");
  const auto below = [](const ProcessResult& run, const std::string& root) {
    std::vector<std::string> paths;
    for (const std::string& line : Pieces(run.output)) {
      std::string path = line.substr(root.size());
      std::replace(path.begin(), path.end(), '\\', '/');
      paths.push_back(path);
    }
    return paths;
  };
  const std::string absolute = Utf8String(Folder() / "copy");
  const ProcessResult fromSlash = Run({"--shard", "2/5", "--files-without-macros", "copy/"});
  const ProcessResult fromAbsolute = Run({"--shard", "2/5", "--files-without-macros", absolute});
  ASSERT_NE(fromSlash.output, "") << fromSlash.Describe();
  EXPECT_EQ(below(fromSlash, "copy/"), below(fromAbsolute, absolute + (OnWindows ? "\\" : "/")));
  const std::vector<std::string> pinned{"a/b/f11.dwg", "a/b/f38.dwg", "a/b/f59.dwg", "a/f10.dwg"};
  std::vector<std::string> found = below(fromSlash, "copy/");
  found.resize(std::min(found.size(), pinned.size()));
  EXPECT_EQ(found, pinned) << fromSlash.Describe();
}

TEST_F(ShardTest, ABadShardIsBadUsage) {
  for (const char* bad : {"0/3", "4/3", "1/0", "3", "a/b", "1/3/4", "+1/3", "1/", "/3"}) {
    const ProcessResult run = Run({"--shard", bad, "tree"});
    EXPECT_EQ(run.exitStatus, 64) << run.Describe();
  }
  EXPECT_EQ(Run({"--shard", "1/2", "-"}).exitStatus, 64);
}

}  // namespace
