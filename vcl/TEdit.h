// A single-line edit field that reports every change of its text. It selects all its text when
// the focus comes from the keyboard.
#pragma once

#include "vcl/TControl.h"

namespace vcl {

class TEdit : public TControl {
 public:
  explicit TEdit(TControl& parent);

  // Called whenever the text changes, typed, pasted or set; setting the same text is no change.
  TNotifyEvent OnChange;
};

}  // namespace vcl
