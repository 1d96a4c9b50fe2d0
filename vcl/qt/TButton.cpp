// The push button and its click event on QPushButton.
#include "vcl/TButton.h"

#include <QPushButton>

#include "vcl/Dispatch.h"
#include "vcl/qt/QtControl.h"

namespace vcl {

TButton::TButton(TControl& parent)
    : TControl(std::make_unique<TImpl>(new QPushButton(&qt::ContainerOf(parent)))) {
  auto& button = static_cast<QPushButton&>(qt::WidgetOf(*this));
  // Outside a dialog "auto default" only means that Enter presses the focused button.
  button.setAutoDefault(true);
  button.setFocusPolicy(Qt::StrongFocus);
  QObject::connect(&button, &QPushButton::clicked, &button, [this] { Dispatch(OnClick, this); });
}

}  // namespace vcl
