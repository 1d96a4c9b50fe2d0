// Names with control characters: the line modes print them escaped, so that no name can forge a
// line or drive the terminal, while -0 and --json keep the exact bytes. On Windows only the names
// it allows.
#include <nlohmann/json.hpp>

#include "VbascanFixture.h"

namespace {

// Where a name can be: Windows forbids control characters from 0x01 to 0x1F in names, and there a
// backslash separates folders.
enum class Systems { Both, PosixOnly, WindowsOnly };

struct NameCase {
  std::string name;
  std::string printed;  // as the line modes print it
  Systems where = Systems::Both;
};

// Each printed form reads back as exactly one name: a backslash is doubled only before n, r, t, x
// or another backslash, where it could be read as an escape, and never where it separates folders.
std::vector<NameCase> CasesOfThisSystem() {
  const std::vector<NameCase> cases{
      {"a.dwg: clean\nb.dwg", R"(a.dwg: clean\nb.dwg)", Systems::PosixOnly},  // a forged verdict
      {"cr\rover.dwg", R"(cr\rover.dwg)", Systems::PosixOnly},
      {"tab\tname.dwg", R"(tab\tname.dwg)", Systems::PosixOnly},
      {"esc\x1b[31mred.dwg", R"(esc\x1b[31mred.dwg)", Systems::PosixOnly},
      {"bell\x07 del\x7f.dwg", R"(bell\x07 del\x7f.dwg)", Systems::PosixOnly},
      {"del\x7f.dwg", R"(del\x7f.dwg)"},  // a control character that Windows allows
      {"c1\xc2\x9b"
       "2J.dwg",
       R"(c1\xc2\x9b2J.dwg)"},                            // U+009B, the one-character CSI
      {"rlo\u202Egwd.exe", R"(rlo\xe2\x80\xaegwd.exe)"},  // U+202E shows "exe.dwg" reversed
      {"iso\u2066late\u2069 ls\u2028ps\u2029 lrm\u200Ealm\u061C.dwg",
       R"(iso\xe2\x81\xa6late\xe2\x81\xa9 ls\xe2\x80\xa8ps\xe2\x80\xa9 lrm\xe2\x80\x8ealm\xd8\x9c.dwg)"},
      {"dash\u2010 \u2030 \u2065.dwg",
       "dash\u2010 \u2030 \u2065.dwg"},  // their neighbours as they are
      {"plain-name.dwg", "plain-name.dwg"},
      {"výkres § 5.dwg", "výkres § 5.dwg"},  // printable UTF-8, C2 A7 included, as it is
      {R"(c:\drawings\plan.dwg)", R"(c:\drawings\plan.dwg)",
       Systems::PosixOnly},                                        // backslashes before d and p
      {R"(dir\new.dwg)", R"(dir\\new.dwg)", Systems::PosixOnly},   // a backslash and n, no newline
      {R"(dir\new.dwg)", R"(dir\new.dwg)", Systems::WindowsOnly},  // "new.dwg" in the folder "dir"
      {"end\\\n.dwg", R"(end\\\n.dwg)", Systems::PosixOnly},       // a backslash, then a newline
      {R"(two\\x.dwg)", R"(two\\\\x.dwg)", Systems::PosixOnly},    // both doubled
  };
  std::vector<NameCase> here;
  for (const NameCase& name : cases) {
    if (name.where == Systems::Both || (name.where == Systems::WindowsOnly) == OnWindows) {
      here.push_back(name);
    }
  }
  return here;
}

const std::vector<NameCase>& NameCases() {
  static const std::vector<NameCase> cases = CasesOfThisSystem();
  return cases;
}

class EscapedNamesTest : public VbascanTest {
 protected:
  void SetUp() override {
    for (const NameCase& name : NameCases()) {
      Write(name.name, BytesWithMarker(5, 5));
    }
  }

  static std::vector<std::string> Arguments(std::vector<std::string> options) {
    options.emplace_back("--no-summary");
    options.emplace_back("--");
    for (const NameCase& name : NameCases()) {
      options.push_back(name.name);
    }
    return options;
  }
};

TEST_F(EscapedNamesTest, LineModesEscapeControlCharactersAndKeepOtherNames) {
  std::string lines;
  std::string paths;
  std::string exact;
  for (const NameCase& name : NameCases()) {
    lines += name.printed + ": macros\n";
    paths += name.printed + "\n";
    exact += name.name + '\0';
  }
  const ProcessResult verdicts = Run(Arguments({}));
  EXPECT_EQ(verdicts.exitStatus, 1) << verdicts.Describe();
  EXPECT_EQ(verdicts.output, lines) << verdicts.Describe();

  const ProcessResult list = Run(Arguments({"-l"}));
  EXPECT_EQ(list.output, paths) << list.Describe();

  const ProcessResult nul = Run(Arguments({"-l", "-0"}));
  EXPECT_EQ(nul.output, exact) << "-0 keeps the exact bytes\n" << nul.Describe();

  const ProcessResult json = Run(Arguments({"--json"}));
  const std::vector<std::string> records = Pieces(json.output);
  ASSERT_EQ(records.size(), NameCases().size() + 1) << json.Describe();
  for (std::size_t index = 0; index < NameCases().size(); ++index) {
    EXPECT_EQ(nlohmann::json::parse(records[index])["path"], NameCases()[index].name)
        << "--json keeps the exact name\n"
        << records[index];
  }
}

TEST_F(EscapedNamesTest, MessagesOnStandardErrorEscapeTheName) {
  const ProcessResult run = Run({"--no-summary", "missing\n.dwg", "gone\x1b]0;title\x07.dwg"});
  EXPECT_EQ(run.exitStatus, 2) << run.Describe();
  // Windows refuses such a name before it looks for the file: ERROR_INVALID_NAME.
  const std::string message = OnWindows ? "I/O error 123." : "File not found.";
  EXPECT_EQ(run.errors, "vbascan: missing\\n.dwg: " + message +
                            "\nvbascan: gone\\x1b]0;title\\x07.dwg: " + message + "\n")
      << run.Describe();

  const ProcessResult usage = Run({"--frobnicate\x1b[2J", "x.dwg"});
  EXPECT_EQ(usage.exitStatus, 64) << usage.Describe();
  EXPECT_EQ(usage.errors.find('\x1b'), std::string::npos) << usage.Describe();
  EXPECT_NE(usage.errors.find("--frobnicate\\x1b[2J"), std::string::npos) << usage.Describe();
}

}  // namespace
