// Projects in code pages other than 1250, written by the test writer, read back alike on every
// system: bytes a code page leaves undefined, a lead byte that begins no character, the letters and
// accents of 1258 in the order written, and an EBCDIC code page.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/RowName.h"
#include "tests/support/VbaProjectWriter.h"
#include "vba/VbaProject.h"

namespace {

struct CodePageRow {
  const char* name;
  std::uint16_t codePage;
  std::string projectName;  // bytes in the code page
  std::string moduleName;   // bytes in the code page, the module's only name
  std::string code;         // a line of source after the Attribute line, bytes in the code page
  std::string readProjectName;
  std::string readModuleName;
  std::string readCode;
  std::optional<std::string> problem;
};

std::vector<CodePageRow> CodePageProjectRows() {
  return {
      {"undefined bytes of 1252", 1252, "N\x81\x8D\x8F\x90\x9D", "Module1", "' \x81\r\n",
       "N\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", "Module1", "' \uFFFD\r\n",
       "the project's name is not text in code page 1252"},
      {"undefined bytes of 1250", 1250, "VBAProject", "M\x81\x83\x88\x90\x98", "x = 1\r\n",
       "VBAProject", "M\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", "x = 1\r\n",
       "the name of module 1 is not text in code page 1250"},
      {"1258 kept in order", 1258, "P\x8A\xE8\xF8", "A\xCC", "' N\x81\x8D\x8F\x90\x9D\r\n",
       "P\uFFFD\u00E8\u00F8", "A\u0300", "' N\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\r\n",
       "the project's name is not text in code page 1258"},
      {"a bad lead byte of 932", 932, "VBAProject", "Mod\x82]", "s = \"\x82]\x93\xFA\"\r\n",
       "VBAProject", "Mod\uFFFD]", "s = \"\uFFFD]\u65E5\"\r\n",
       "the name of module 1 is not text in code page 932"},
      {"EBCDIC 37", 37, "\xD7\x99\x96\x91", "\xD4\x96\x84", "", "Proj", "Mod", "", std::nullopt},
  };
}

void PrintTo(const CodePageRow& row, std::ostream* out) { *out << row.name; }

class CodePageProject : public testing::TestWithParam<CodePageRow> {};

TEST_P(CodePageProject, NamesAndSourcesReadTheSameOnEverySystem) {
  const CodePageRow& row = GetParam();
  TestProject project;
  project.name = row.projectName;
  project.codePage = row.codePage;
  project.projectStream = row.codePage != 37;  // its lines would be ASCII, not EBCDIC
  project.modules = {{.name = row.moduleName,
                      .unicodeStreamName = u"Module1",
                      .source = "Attribute VB_Name = \"Module1\"\r\n" + row.code}};
  const vba::Project read = vba::ReadProject(WriteVbaProject(project).bytes);
  EXPECT_EQ(read.name, row.readProjectName) << row.name;
  ASSERT_EQ(read.modules.size(), 1U) << row.name;
  EXPECT_EQ(read.modules[0].name, row.readModuleName) << row.name;
  if (row.codePage != 37) {
    EXPECT_EQ(read.modules[0].source, "Attribute VB_Name = \"Module1\"\r\n" + row.readCode)
        << row.name;
    EXPECT_EQ(read.problem, row.problem) << row.name;
  } else {
    // Without a PROJECT stream that says so; and not "not known to the system".
    ASSERT_TRUE(read.problem.has_value()) << row.name;
    EXPECT_EQ(read.problem->find("not known"), std::string::npos) << *read.problem;
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, CodePageProject, testing::ValuesIn(CodePageProjectRows()),
                         [](const testing::TestParamInfo<CodePageRow>& info) {
                           return RowName(info.param.name);
                         });

}  // namespace
