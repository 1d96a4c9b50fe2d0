// The Qt side of a component: the widget behind it. For the Qt implementation and its tests only.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <string_view>

#include "vcl/TControl.h"

namespace vcl {

struct TControl::TImpl {
  // The widget is owned: deleted with the component unless its parent went first. Children of the
  // component are placed in `childContainer` (the widget itself unless given).
  explicit TImpl(QWidget* ownedWidget, QWidget* childContainer = nullptr)
      : widget(ownedWidget), container(childContainer != nullptr ? childContainer : ownedWidget) {}
  TImpl(const TImpl&) = delete;
  TImpl& operator=(const TImpl&) = delete;
  virtual ~TImpl() { delete widget.data(); }

  QPointer<QWidget> widget;
  QWidget* container;
};

namespace qt {

// The widget that shows `control`.
inline QWidget& WidgetOf(const TControl& control) { return *control.Impl().widget; }
// The widget that `control`'s children are placed in.
inline QWidget& ContainerOf(const TControl& control) { return *control.Impl().container; }

inline QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace qt

}  // namespace vcl
