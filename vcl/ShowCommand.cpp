// The starter's request for the window state, from the command line.
#include "vcl/ShowCommand.h"

#include <string_view>

namespace vcl {

TShowCommand StartupShowCommand(std::span<const std::string> arguments) {
  TShowCommand command = TShowCommand::Normal;
  // The first entry is the program itself. Like Qt, "--name" counts as "-name"; the last wins.
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    if (argument.starts_with("--")) {
      argument.remove_prefix(1);
    }
    if (argument == "-iconic") {
      command = TShowCommand::Minimized;
    } else if (argument == "-maximized") {
      command = TShowCommand::Maximized;
    }
  }
  return command;
}

}  // namespace vcl
