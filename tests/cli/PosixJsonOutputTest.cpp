// --json on names that only POSIX systems can hold: bytes that are not UTF-8.
#include "ParsedJsonLines.h"

namespace {

using Json = nlohmann::json;

using PosixJsonOutputTest = VbascanTest;

TEST_F(PosixJsonOutputTest, NamesStayLosslessInUtf8AndOtherwise) {
  const std::string czech = "tree/výkres čp. 5.dwg";
  const std::string latin2 = "tree/bad\xff\xfe.dwg";
  Write(czech, CleanBytes(10));
  Write(latin2, BytesWithMarker(0, 0));
  const ProcessResult run = Run({"--json", "tree"});
  ASSERT_EQ(run.exitStatus, 1) << run.Describe();
  const std::vector<Json> records = ParsedLines(run);
  ASSERT_EQ(records.size(), 3U) << run.Describe();

  // Byte order puts "b" (0x62) before "v" (0x76).
  const Json& invalid = records[0];
  EXPECT_EQ(invalid["verdict"], "macros");
  EXPECT_EQ(invalid["path_base64"], "dHJlZS9iYWT//i5kd2c=") << "base64 of " << latin2;
  const std::string shown = invalid["path"];
  EXPECT_EQ(shown.rfind("tree/bad", 0), 0U) << shown;
  EXPECT_NE(shown.find("\xEF\xBF\xBD"), std::string::npos) << "U+FFFD stands for the bad bytes";

  const Json& valid = records[1];
  EXPECT_EQ(valid["path"], czech);
  EXPECT_FALSE(valid.contains("path_base64"));
}

TEST_F(PosixJsonOutputTest, EachIllFormedSequenceOfAPathIsOneReplacementCharacter) {
  // One U+FFFD for each maximal ill-formed subsequence, as Unicode recommends and as decoders
  // such as Python's do: a cut multi-byte sequence is one, a byte that can start none is one.
  const std::string replacement = "\xEF\xBF\xBD";
  struct NameCase {
    std::string name;
    std::string shown;
  };
  const std::vector<NameCase> cases{
      {"a-cut3\xE2\x82.dwg", "a-cut3" + replacement + ".dwg"},
      {"b-cut4\xF0\x9F\x98.dwg", "b-cut4" + replacement + ".dwg"},
      {"c-lone\x80\x80.dwg", "c-lone" + replacement + replacement + ".dwg"},
      {"d-surrogate\xED\xA0\x80.dwg",
       "d-surrogate" + replacement + replacement + replacement + ".dwg"},
      {"e-cut-then\xE2\x82\xE2\x82\xAC.dwg", "e-cut-then" + replacement + "\xE2\x82\xAC.dwg"},
  };
  for (const NameCase& name : cases) {
    Write("tree/" + name.name, "");
  }
  const ProcessResult run = Run({"--json", "tree"});
  const std::vector<Json> records = ParsedLines(run);
  ASSERT_EQ(records.size(), cases.size() + 1) << run.Describe();
  for (std::size_t index = 0; index < cases.size(); ++index) {
    EXPECT_EQ(records[index]["path"], "tree/" + cases[index].shown) << records[index].dump();
  }
}

}  // namespace
