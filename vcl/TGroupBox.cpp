// The framed group.
#include "vcl/TGroupBox.h"

#include <QStyle>
#include <QStyleFactory>

namespace vcl {

namespace {

// Qt's default style draws a group's caption above its frame and fills the inside a shade
// lighter than the window; Qt's own classic style puts the caption on the frame's top line and
// leaves the inside in the parent's colour, as a classic dialog does. Created once, kept for the
// whole program.
QStyle* ClassicGroupBoxStyle() {
  static QStyle* const style = QStyleFactory::create(QStringLiteral("Windows"));
  return style;
}

}  // namespace

TGroupBox::TGroupBox(QWidget* parent) : QGroupBox(parent) {
  // A group is never a Tab stop.
  setFocusPolicy(Qt::NoFocus);
  if (QStyle* classic = ClassicGroupBoxStyle()) {
    setStyle(classic);
  }
}

}  // namespace vcl
