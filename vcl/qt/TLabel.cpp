// Static text sized to its text.
#include "vcl/TLabel.h"

#include <QEvent>
#include <QFontMetrics>

#include "vcl/qt/QtControl.h"
#include "vcl/qt/QtLabel.h"

namespace vcl {

namespace qt {

QtLabel::QtLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setWordWrap(false);
  // Opaque: the label paints its rectangle in its parent's colour before the text.
  setAutoFillBackground(true);
}

void QtLabel::SetCaption(const QString& caption) {
  setText(caption);
  FitToText();
}

void QtLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    FitToText();
  }
}

void QtLabel::FitToText() {
  const QFontMetrics metrics(font());
  resize(metrics.horizontalAdvance(text()), metrics.height());
}

}  // namespace qt

TLabel::TLabel(TControl& parent)
    : TControl(std::make_unique<TImpl>(new qt::QtLabel(&qt::ContainerOf(parent)))) {}

}  // namespace vcl
