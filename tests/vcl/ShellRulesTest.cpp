// The application title's rule and the starter's window-state request, as tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vcl/ProgramTitle.h"
#include "vcl/ShowCommand.h"

namespace {

TEST(ProgramTitleTest, FollowsTheProgramFileName) {
  struct Row {
    const char* name;
    const char* programFile;
    const char* title;
  };
  const Row rows[] = {
      {"Windows program file", "C:\\TOOLS\\VBATEST.EXE", "Vbatest"},
      {"Windows program file in lower case", "C:\\Program Files\\vbatest\\vbatest.exe", "vbatest"},
      {"Linux program file", "/usr/bin/vbatest", "vbatest"},
      {"first character kept as it is", "/opt/vBaTest", "vbatest"},
      {"cut at the first dot", "/x/My.Tool.exe", "My"},
      {"dot in a folder name", "/a.b/Tool", "Tool"},
      {"mixed separators", "C:\\dir/sub\\ŠKODA.exe", "Škoda"},
      {"letters beyond ASCII lowered", "C:\\VÝKRES ČŘ.EXE", "Výkres čř"},
      {"single character", "/bin/X.exe", "X"},
      {"name starts with a dot", "/home/u/.hidden", ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(vcl::ProgramTitle(row.programFile), row.title) << row.name;
  }
}

TEST(ShowCommandTest, FromTheStartersArguments) {
  using vcl::TShowCommand;
  struct Row {
    const char* name;
    std::vector<std::string> arguments;
    TShowCommand command;
  };
  const Row rows[] = {
      {"no request", {"vbatest"}, TShowCommand::Normal},
      {"iconic", {"vbatest", "-iconic"}, TShowCommand::Minimized},
      {"maximized", {"vbatest", "-maximized"}, TShowCommand::Maximized},
      {"double dash", {"vbatest", "--maximized"}, TShowCommand::Maximized},
      {"last request wins", {"vbatest", "-maximized", "-iconic"}, TShowCommand::Minimized},
      {"program name is no request", {"-iconic"}, TShowCommand::Normal},
      {"other words ignored", {"vbatest", "-maximised", "iconic", "a.dwg"}, TShowCommand::Normal},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(vcl::StartupShowCommand(row.arguments), row.command) << row.name;
  }
}

}  // namespace
