// The window with its scrolling client area.
#include "vcl/TForm.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include "vcl/Dispatch.h"

namespace vcl {

TForm::TForm(QWidget* parent)
    : QWidget(parent, Qt::Window), scroller_(new QScrollArea(this)), client_(new QWidget) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroller_);
  scroller_->setFrameShape(QFrame::NoFrame);
  scroller_->setFocusPolicy(Qt::NoFocus);
  scroller_->setWidgetResizable(true);
  scroller_->setWidget(client_);
  client_->setObjectName(QStringLiteral("ClientArea"));
}

void TForm::SetDesignedPlacement(int left, int top, int clientWidth, int clientHeight) {
  resize(clientWidth, clientHeight);
  // QWidget::move places the frame, as the design's left and top do.
  move(left, top);
}

void TForm::SetColor(TColor color) {
  ApplyColor(*this, color);
  ApplyColor(*client_, color);
}

void TForm::SetFont(const TFont& font) { ApplyFont(*this, font); }

void TForm::FitScrollExtentToControls() {
  const QRect extent = client_->childrenRect();
  client_->setMinimumSize(extent.right() + 1, extent.bottom() + 1);
}

void TForm::Close() { close(); }

void TForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!activated_) {
    activated_ = true;
    Dispatch(OnActivate, this);
  }
}

}  // namespace vcl
