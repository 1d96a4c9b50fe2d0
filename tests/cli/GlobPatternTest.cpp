// --glob patterns with "/", matched against the path below the folder named: "*" stays within
// one name, as in the shell, and "**" spans any number of folders.
#include "VbascanFixture.h"

namespace {

class GlobPatternTest : public VbascanTest {
 protected:
  void SetUp() override {
    for (const char* path :
         {"top.dwg", "a/x.dwg", "a/b/x.dwg", "a/b/c/x.dwg", "d/x.dwg", "d/x.dwt"}) {
      Write(std::string{"tree/"} + path, MarkerBytes());
    }
  }
};

TEST_F(GlobPatternTest, StarStaysInANameAndTwoStarsSpanFolders) {
  struct GlobCase {
    std::string pattern;
    std::string expected;
  };
  const std::vector<GlobCase> cases{
      {"a/*.dwg", "tree/a/x.dwg\n"},
      {"*/x.dwg", "tree/a/x.dwg\ntree/d/x.dwg\n"},
      {"a/*/x.dwg", "tree/a/b/x.dwg\n"},
      {"a/**/x.dwg", "tree/a/b/c/x.dwg\ntree/a/b/x.dwg\ntree/a/x.dwg\n"},
      {"**/x.dwg", "tree/a/b/c/x.dwg\ntree/a/b/x.dwg\ntree/a/x.dwg\ntree/d/x.dwg\n"},
      {"**/b/**", "tree/a/b/c/x.dwg\ntree/a/b/x.dwg\n"},
      {"d/**", "tree/d/x.dwg\ntree/d/x.dwt\n"},
      {"!a/*/x.dwg", "tree/a/b/c/x.dwg\ntree/a/x.dwg\ntree/d/x.dwg\ntree/d/x.dwt\ntree/top.dwg\n"},
      {"*.dwg", "tree/a/b/c/x.dwg\ntree/a/b/x.dwg\ntree/a/x.dwg\ntree/d/x.dwg\ntree/top.dwg\n"},
  };
  for (const GlobCase& glob : cases) {
    const ProcessResult run = Run({"-l", "--no-summary", "--glob", glob.pattern, "tree"});
    EXPECT_EQ(run.output, WalkJoined(glob.expected)) << glob.pattern << "\n" << run.Describe();
    EXPECT_EQ(run.exitStatus, 1) << glob.pattern << "\n" << run.Describe();
  }
}

}  // namespace
