// A push button. Enter or Space presses it while it has the focus; it is never a window's
// default or cancel button.
#pragma once

#include "vcl/TControl.h"

namespace vcl {

class TButton : public TControl {
 public:
  explicit TButton(TControl& parent);

  TNotifyEvent OnClick;
};

}  // namespace vcl
