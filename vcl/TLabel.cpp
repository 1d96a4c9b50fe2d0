// Static text sized to its text.
#include "vcl/TLabel.h"

#include <QEvent>
#include <QFontMetrics>

namespace vcl {

TLabel::TLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setWordWrap(false);
  // Opaque: the label paints its rectangle in its parent's colour before the text.
  setAutoFillBackground(true);
}

void TLabel::SetCaption(const QString& caption) {
  setText(caption);
  FitToText();
}

void TLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    FitToText();
  }
}

void TLabel::FitToText() {
  const QFontMetrics metrics(font());
  resize(metrics.horizontalAdvance(text()), metrics.height());
}

}  // namespace vcl
