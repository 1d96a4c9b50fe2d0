// The application's title as it follows from the program file's name.
#pragma once

#include <QString>

namespace vcl {

// The name after the last folder separator, cut at its first ".", with every character after the
// first in lower case and the first as it is: "C:\\TOOLS\\VBATEST.EXE" gives "Vbatest",
// "/usr/bin/vbatest" gives "vbatest".
QString ProgramTitle(const QString& programFile);

}  // namespace vcl
