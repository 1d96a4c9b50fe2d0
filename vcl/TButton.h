// A push button. Enter or Space presses it while it has the focus; it is never a window's default.
#pragma once

#include <QPushButton>

#include "vcl/TNotifyEvent.h"

namespace vcl {

class TButton : public QPushButton {
  Q_OBJECT

 public:
  explicit TButton(QWidget* parent);

  TNotifyEvent OnClick;
};

}  // namespace vcl
