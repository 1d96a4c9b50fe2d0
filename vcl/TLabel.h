// Static text: opaque, left-aligned on one line, no "&" prefix, and sized to its text.
#pragma once

#include "vcl/TControl.h"

namespace vcl {

class TLabel : public TControl {
 public:
  explicit TLabel(TControl& parent);
};

}  // namespace vcl
