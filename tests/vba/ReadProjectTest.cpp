// Well-formed projects, written by the test writer, read back whole.
#include <gtest/gtest.h>

#include "tests/support/VbaProjectWriter.h"
#include "vba/VbaProject.h"

namespace {

TEST(ReadProject, ReadsAProjectOfTheTestWriter) {
  TestProject project;
  project.modules = {
      {.name = "ThisDrawing",
       .kind = TestModuleKind::Document,
       .source = "Attribute VB_Name = \"ThisDrawing\"\r\nSub AcadDocument_BeginSave(ByVal F As "
                 "String)\r\nEnd Sub\r\n"},
      {.name = "Module1", .source = "Attribute VB_Name = \"Module1\"\r\n", .cacheBytes = 100}};
  const auto file = WriteVbaProject(project);
  const vba::Project read = vba::ReadProject(file.bytes);
  EXPECT_EQ(read.problem, std::nullopt);
  EXPECT_EQ(read.name, "VBAProject");
  ASSERT_EQ(read.modules.size(), 2U);
  EXPECT_EQ(read.modules[0].kind, vba::ModuleKind::Document);
  EXPECT_EQ(read.modules[0].codeLines, 2U);
  EXPECT_EQ(read.modules[1].sourceOffset, 100U);
}

}  // namespace
