// The edit field and its change event on QLineEdit.
#include "vcl/TEdit.h"

#include <QLineEdit>

#include "vcl/Dispatch.h"
#include "vcl/qt/QtControl.h"

namespace vcl {

TEdit::TEdit(TControl& parent)
    : TControl(std::make_unique<TImpl>(new QLineEdit(&qt::ContainerOf(parent)))) {
  // QLineEdit already selects all its text when the focus comes by Tab or Shift+Tab.
  auto& edit = static_cast<QLineEdit&>(qt::WidgetOf(*this));
  QObject::connect(&edit, &QLineEdit::textChanged, &edit, [this] { Dispatch(OnChange, this); });
}

}  // namespace vcl
