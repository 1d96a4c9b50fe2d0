// The edit field and its change event.
#include "vcl/TEdit.h"

#include "vcl/Dispatch.h"

namespace vcl {

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {
  // QLineEdit already selects all its text when the focus comes by Tab or Shift+Tab.
  connect(this, &QLineEdit::textChanged, this, [this] { Dispatch(OnChange, this); });
}

}  // namespace vcl
