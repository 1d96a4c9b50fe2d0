// A framed group with a caption; its children are placed relative to its top left corner.
#pragma once

#include <QGroupBox>

namespace vcl {

class TGroupBox : public QGroupBox {
  Q_OBJECT

 public:
  explicit TGroupBox(QWidget* parent);
};

}  // namespace vcl
