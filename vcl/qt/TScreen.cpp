// The application-wide cursor on Qt's override cursor.
#include "vcl/TScreen.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

namespace vcl {

void TScreen::SetCursor(TCursor cursor) {
  if (cursor == cursor_) {
    return;
  }
  if (cursor_ != crDefault) {
    QGuiApplication::restoreOverrideCursor();
  }
  if (cursor == crHourGlass) {
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  }
  cursor_ = cursor;
  // Hands the change to the window system now; user input waits until the command is done.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace vcl
