// The window with its scrolling client area on Qt Widgets.
#include "vcl/TForm.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include "vcl/Dispatch.h"
#include "vcl/qt/Graphics.h"
#include "vcl/qt/QtControl.h"
#include "vcl/qt/QtForm.h"

namespace vcl {

namespace qt {

QtFormWindow::QtFormWindow()
    : QWidget(nullptr, Qt::Window), scroller_(new QScrollArea(this)), client_(new QWidget) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroller_);
  scroller_->setFrameShape(QFrame::NoFrame);
  scroller_->setFocusPolicy(Qt::NoFocus);
  scroller_->setWidgetResizable(true);
  scroller_->setWidget(client_);
  client_->setObjectName(QStringLiteral("ClientArea"));
}

void QtFormWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!shown_) {
    shown_ = true;
    if (OnFirstShow) {
      OnFirstShow();
    }
  }
}

namespace {

std::unique_ptr<TControl::TImpl> CreateWindow() {
  auto* window = new QtFormWindow;
  return std::make_unique<TControl::TImpl>(window, window->ClientArea());
}

QtFormWindow& WindowOf(const TForm& form) { return static_cast<QtFormWindow&>(WidgetOf(form)); }

}  // namespace

}  // namespace qt

TForm::TForm() : TControl(qt::CreateWindow()) {
  qt::WindowOf(*this).OnFirstShow = [this] { Dispatch(OnActivate, this); };
}

TForm::~TForm() { DestroyComponents(); }

void TForm::SetDesignedPlacement(TBounds placement) {
  QWidget& window = qt::WidgetOf(*this);
  window.resize(placement.width, placement.height);
  // QWidget::move places the frame, as the design's left and top do.
  window.move(placement.left, placement.top);
}

void TForm::SetColor(TColor color) {
  qt::ApplyColor(qt::WidgetOf(*this), color);
  qt::ApplyColor(qt::ContainerOf(*this), color);
}

void TForm::SetTabOrder(std::span<TControl* const> order) {
  for (std::size_t i = 1; i < order.size(); ++i) {
    QWidget::setTabOrder(&qt::WidgetOf(*order[i - 1]), &qt::WidgetOf(*order[i]));
  }
  if (!order.empty()) {
    order.front()->SetFocus();
  }
}

void TForm::FitScrollExtentToControls() {
  QWidget& client = qt::ContainerOf(*this);
  const QRect extent = client.childrenRect();
  client.setMinimumSize(extent.right() + 1, extent.bottom() + 1);
}

void TForm::Close() { qt::WidgetOf(*this).close(); }

}  // namespace vcl
