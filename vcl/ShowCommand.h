// How the starter of the program asks for its main window to be shown.
#pragma once

#include <span>
#include <string>

namespace vcl {

enum class TShowCommand { Normal, Maximized, Minimized };

// Reads the X toolkit's start-up requests among the program's arguments (what Qt leaves after
// taking its own): "-iconic" starts minimised, "-maximized" maximised. Every other argument is
// ignored. (On Windows the starter's request comes with the process, not on the command line.)
TShowCommand StartupShowCommand(std::span<const std::string> arguments);

}  // namespace vcl
