// The framed group.
#include "vcl/TGroupBox.h"

namespace vcl {

TGroupBox::TGroupBox(QWidget* parent) : QGroupBox(parent) {
  // A group is never a Tab stop.
  setFocusPolicy(Qt::NoFocus);
}

}  // namespace vcl
