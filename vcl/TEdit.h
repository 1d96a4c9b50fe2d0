// A single-line edit field that reports every change of its text.
#pragma once

#include <QLineEdit>

#include "vcl/TNotifyEvent.h"

namespace vcl {

class TEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit TEdit(QWidget* parent);

  // Called whenever the text changes, typed, pasted or set; setting the same text is no change.
  TNotifyEvent OnChange;
};

}  // namespace vcl
