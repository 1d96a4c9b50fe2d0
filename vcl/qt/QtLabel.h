// The Qt widget of a label: plain text, sized to its text in its current font.
#pragma once

#include <QLabel>

namespace vcl::qt {

class QtLabel : public QLabel {
  Q_OBJECT

 public:
  explicit QtLabel(QWidget* parent);

  // Sets the text and sizes the label to it in its current font.
  void SetCaption(const QString& caption);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void FitToText();
};

}  // namespace vcl::qt
