// The error box on QMessageBox.
#include "vcl/TErrorBox.h"

#include <utility>

#include "vcl/DialogFrame.h"

namespace vcl {

TErrorBox::TAnswer TErrorBox::nextAnswer_;

std::unique_ptr<QMessageBox> TErrorBox::Create(QWidget* parent, const QString& caption,
                                               const QString& text) {
  auto box =
      std::make_unique<QMessageBox>(QMessageBox::Critical, caption, text, QMessageBox::Ok, parent);
  box->setTextFormat(Qt::PlainText);
  box->setWindowModality(Qt::ApplicationModal);
  box->setWindowFlags(DialogFrameFlags());
  return box;
}

void TErrorBox::Show(QWidget* parent, const QString& caption, const QString& text) {
  const std::unique_ptr<QMessageBox> box = Create(parent, caption, text);
  if (nextAnswer_) {
    const TAnswer answer = std::exchange(nextAnswer_, nullptr);
    answer(*box);
    return;
  }
  box->exec();
}

void TErrorBox::SetNextAnswer(TAnswer answer) { nextAnswer_ = std::move(answer); }

}  // namespace vcl
