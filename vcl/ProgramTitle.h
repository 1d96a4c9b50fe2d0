// The application's title as it follows from the program file's name.
#pragma once

#include <QString>

namespace vcl {

// The name after the last folder separator, cut at its first ".", with every character after the
// first in lower case: "C:\\TOOLS\\VBATEST.EXE" and "/usr/bin/vbatest" both give "Vbatest".
QString ProgramTitle(const QString& programFile);

}  // namespace vcl
