// How the starter of the program asks for its main window to be shown.
#pragma once

#include <QStringList>

namespace vcl {

enum class TShowCommand { Normal, Maximized, Minimized };

// Reads the X toolkit's start-up requests among the program's arguments (what Qt leaves after
// taking its own): "-iconic" starts minimised, "-maximized" maximised. Qt itself takes
// "-qwindowgeometry" / "-geometry" for the place and size. Every other argument is ignored.
TShowCommand StartupShowCommand(const QStringList& arguments);

}  // namespace vcl
