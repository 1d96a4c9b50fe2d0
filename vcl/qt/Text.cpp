// Lower case by Qt's Unicode tables.
#include <QString>

#include "vcl/ProgramTitle.h"
#include "vcl/qt/QtControl.h"

namespace vcl::detail {

std::string LowerCase(std::string_view text) { return qt::ToQString(text).toLower().toStdString(); }

}  // namespace vcl::detail
