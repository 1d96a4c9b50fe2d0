// The framed group on QGroupBox.
#include "vcl/TGroupBox.h"

#include <QGroupBox>
#include <QStyle>
#include <QStyleFactory>

#include "vcl/qt/QtControl.h"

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

QGroupBox* CreateGroup(QWidget* parent) {
  auto* group = new QGroupBox(parent);
  // A group is never a Tab stop.
  group->setFocusPolicy(Qt::NoFocus);
  if (QStyle* classic = ClassicGroupBoxStyle()) {
    group->setStyle(classic);
  }
  return group;
}

}  // namespace

TGroupBox::TGroupBox(TControl& parent)
    : TControl(std::make_unique<TImpl>(CreateGroup(&qt::ContainerOf(parent)))) {}

}  // namespace vcl
