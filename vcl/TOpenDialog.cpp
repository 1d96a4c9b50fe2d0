// The open-file dialog on QFileDialog.
#include "vcl/TOpenDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <utility>

namespace vcl {

TOpenDialog::TAnswer TOpenDialog::nextAnswer_;

TOpenDialog::TOpenDialog(QObject* owner) : QObject(owner) {}

QStringList TOpenDialog::NameFilters() const {
  QStringList nameFilters;
  const QStringList parts = Filter.split(QLatin1Char('|'));
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& pattern : patterns) {
      // "*.*" means every file, also one without an extension.
      if (pattern == QLatin1String("*.*")) {
        pattern = QStringLiteral("*");
      }
    }
    nameFilters << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(QLatin1Char(' ')));
  }
  return nameFilters;
}

std::unique_ptr<QFileDialog> TOpenDialog::CreateDialog(QWidget* parent) const {
  auto dialog = std::make_unique<QFileDialog>(parent, Title);
  // Qt's own dialog: the desktop's native one may filter case-sensitively, hiding "a.dwg".
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setOption(QFileDialog::HideNameFilterDetails);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode((Options & ofFileMustExist) != 0 ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
  dialog->setSizeGripEnabled((Options & ofEnableSizing) != 0);
  dialog->setDefaultSuffix(DefaultExt);
  dialog->setWindowModality(Qt::ApplicationModal);

  const QStringList nameFilters = NameFilters();
  dialog->setNameFilters(nameFilters);
  if (FilterIndex >= 1 && FilterIndex <= nameFilters.size()) {
    dialog->selectNameFilter(nameFilters[FilterIndex - 1]);
  }
  if (!FileName.isEmpty()) {
    // Opens in the folder of the last chosen file, with that file selected.
    dialog->selectFile(FileName);
  }
  return dialog;
}

bool TOpenDialog::Execute() {
  const std::unique_ptr<QFileDialog> dialog = CreateDialog(QApplication::activeWindow());
  std::optional<QString> chosen;
  if (nextAnswer_) {
    const TAnswer answer = std::exchange(nextAnswer_, nullptr);
    chosen = answer(*dialog);
  } else if (dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty()) {
    chosen = dialog->selectedFiles().constFirst();
  }
  if (!chosen) {
    return false;
  }
  FileName = QFileInfo(*chosen).absoluteFilePath();
  FilterIndex = static_cast<int>(NameFilters().indexOf(dialog->selectedNameFilter())) + 1;
  if (FilterIndex < 1) {
    FilterIndex = 1;
  }
  return true;
}

void TOpenDialog::SetNextAnswer(TAnswer answer) { nextAnswer_ = std::move(answer); }

}  // namespace vcl
