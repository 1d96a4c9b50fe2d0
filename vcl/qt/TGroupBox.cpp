// The framed group on QGroupBox.
#include "vcl/TGroupBox.h"

#include <QGroupBox>

#include "vcl/qt/QtControl.h"

namespace vcl {

namespace {

QGroupBox* CreateGroup(QWidget* parent) {
  auto* group = new QGroupBox(parent);
  // A group is never a Tab stop.
  group->setFocusPolicy(Qt::NoFocus);
  return group;
}

}  // namespace

TGroupBox::TGroupBox(TControl& parent)
    : TControl(std::make_unique<TImpl>(CreateGroup(&qt::ContainerOf(parent)))) {}

}  // namespace vcl
