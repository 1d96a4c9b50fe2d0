// Static text: opaque, left-aligned on one line, and sized to its text.
#pragma once

#include <QLabel>

namespace vcl {

class TLabel : public QLabel {
  Q_OBJECT

 public:
  explicit TLabel(QWidget* parent);

  // Sets the text and sizes the label to it in its current font.
  void SetCaption(const QString& caption);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void FitToText();
};

}  // namespace vcl
