// A component's properties on its Qt widget.
#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "vcl/qt/Graphics.h"
#include "vcl/qt/QtControl.h"
#include "vcl/qt/QtLabel.h"

namespace vcl {

TControl::TControl(std::unique_ptr<TImpl> impl) : impl_(std::move(impl)) {}

TControl::~TControl() = default;

std::string TControl::Text() const {
  QWidget& widget = qt::WidgetOf(*this);
  QString text;
  if (auto* edit = qobject_cast<QLineEdit*>(&widget)) {
    text = edit->text();
  } else if (auto* label = qobject_cast<QLabel*>(&widget)) {
    text = label->text();
  } else if (auto* button = qobject_cast<QAbstractButton*>(&widget)) {
    text = button->text();
  } else if (auto* group = qobject_cast<QGroupBox*>(&widget)) {
    text = group->title();
  } else {
    text = widget.windowTitle();
  }
  return text.toStdString();
}

void TControl::SetText(std::string_view text) {
  QWidget& widget = qt::WidgetOf(*this);
  const QString qtText = qt::ToQString(text);
  if (auto* edit = qobject_cast<QLineEdit*>(&widget)) {
    edit->setText(qtText);
  } else if (auto* label = qobject_cast<qt::QtLabel*>(&widget)) {
    label->SetCaption(qtText);
  } else if (auto* button = qobject_cast<QAbstractButton*>(&widget)) {
    button->setText(qtText);
  } else if (auto* group = qobject_cast<QGroupBox*>(&widget)) {
    group->setTitle(qtText);
  } else {
    widget.setWindowTitle(qtText);
  }
}

bool TControl::Visible() const { return !qt::WidgetOf(*this).isHidden(); }

void TControl::SetVisible(bool visible) { qt::WidgetOf(*this).setVisible(visible); }

TBounds TControl::Bounds() const {
  const QWidget& widget = qt::WidgetOf(*this);
  // For a window, Qt's position is the frame's and its size the client area's.
  return {widget.x(), widget.y(), widget.width(), widget.height()};
}

void TControl::SetBounds(TBounds bounds) {
  qt::WidgetOf(*this).setGeometry(bounds.left, bounds.top, bounds.width, bounds.height);
}

void TControl::SetFont(const TFont& font) { qt::ApplyFont(qt::WidgetOf(*this), font); }

bool TControl::Focused() const { return QApplication::focusWidget() == &qt::WidgetOf(*this); }

void TControl::SetFocus() { qt::WidgetOf(*this).setFocus(Qt::OtherFocusReason); }

}  // namespace vcl
