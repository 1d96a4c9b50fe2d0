// The title rule.
#include "vcl/ProgramTitle.h"

#include <algorithm>

namespace vcl {

QString ProgramTitle(const QString& programFile) {
  const qsizetype lastSeparator = std::max(programFile.lastIndexOf(QLatin1Char('/')),
                                           programFile.lastIndexOf(QLatin1Char('\\')));
  QString name = programFile.mid(lastSeparator + 1);
  const qsizetype firstDot = name.indexOf(QLatin1Char('.'));
  if (firstDot >= 0) {
    name.truncate(firstDot);
  }
  if (name.size() > 1) {
    name = name.left(1) + name.mid(1).toLower();
  }
  return name;
}

}  // namespace vcl
