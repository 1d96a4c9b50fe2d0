// The push button and its click event.
#include "vcl/TButton.h"

#include "vcl/Dispatch.h"

namespace vcl {

TButton::TButton(QWidget* parent) : QPushButton(parent) {
  // Outside a dialog "auto default" only means that Enter presses the focused button.
  setAutoDefault(true);
  setFocusPolicy(Qt::StrongFocus);
  connect(this, &QPushButton::clicked, this, [this] { Dispatch(OnClick, this); });
}

}  // namespace vcl
