// The modal error box: a stop icon, one OK button, a caption and a message.
#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>
#include <memory>

namespace vcl {

class TErrorBox {
 public:
  // What a test answers in place of the user: it sees the box as built and returns the button.
  using TAnswer = std::function<QMessageBox::StandardButton(QMessageBox& box)>;

  // The box as shown, owned by the caller.
  static std::unique_ptr<QMessageBox> Create(QWidget* parent, const QString& caption,
                                             const QString& text);

  // Shows the box modally over `parent`, disabling every window of the application until OK.
  static void Show(QWidget* parent, const QString& caption, const QString& text);

  // Test seam: the next Show asks `answer` instead of showing the box.
  static void SetNextAnswer(TAnswer answer);

 private:
  static TAnswer nextAnswer_;
};

}  // namespace vcl
