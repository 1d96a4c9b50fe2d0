// A framed group with a caption; never a Tab stop. Its children are placed relative to its top
// left corner.
#pragma once

#include "vcl/TControl.h"

namespace vcl {

class TGroupBox : public TControl {
 public:
  explicit TGroupBox(TControl& parent);
};

}  // namespace vcl
