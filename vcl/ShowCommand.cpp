// The starter's request for the window state.
#include "vcl/ShowCommand.h"

namespace vcl {

TShowCommand StartupShowCommand(const QStringList& arguments) {
  TShowCommand command = TShowCommand::Normal;
  // The first entry is the program itself. Like Qt, "--name" counts as "-name"; the last wins.
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    QString argument = arguments[i];
    if (argument.startsWith(QLatin1String("--"))) {
      argument.remove(0, 1);
    }
    if (argument == QLatin1String("-iconic")) {
      command = TShowCommand::Minimized;
    } else if (argument == QLatin1String("-maximized")) {
      command = TShowCommand::Maximized;
    }
  }
  return command;
}

}  // namespace vcl
