// The error box on QMessageBox.
#include "vcl/TErrorBox.h"

#include <QApplication>

#include "vcl/qt/DialogFrame.h"
#include "vcl/qt/QtControl.h"
#include "vcl/qt/QtDialogs.h"

namespace vcl {

namespace qt {

std::unique_ptr<QMessageBox> CreateErrorBox(QWidget* parent, const QString& caption,
                                            const QString& text) {
  auto box =
      std::make_unique<QMessageBox>(QMessageBox::Critical, caption, text, QMessageBox::Ok, parent);
  box->setTextFormat(Qt::PlainText);
  box->setWindowModality(Qt::ApplicationModal);
  box->setWindowFlags(DialogFrameFlags());
  return box;
}

TErrorBoxShown Describe(const QMessageBox& box) {
  return {box.windowTitle().toStdString(), box.text().toStdString(),
          box.icon() == QMessageBox::Critical, static_cast<int>(box.buttons().size()),
          box.windowModality() == Qt::ApplicationModal};
}

}  // namespace qt

void TErrorBox::Show(std::string_view caption, std::string_view text) {
  const std::unique_ptr<QMessageBox> box =
      qt::CreateErrorBox(QApplication::activeWindow(), qt::ToQString(caption), qt::ToQString(text));
  if (const TAnswer answer = TakeNextAnswer()) {
    answer(qt::Describe(*box));
    return;
  }
  box->exec();
}

}  // namespace vcl
