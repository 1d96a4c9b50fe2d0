// The open-file dialog on QFileDialog.
#include "vcl/TOpenDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <utility>

namespace vcl {

TOpenDialog::TAnswer TOpenDialog::nextAnswer_;

namespace {

// Qt's own check of "the file must exist" adds the default extension to every name without one
// first, so an existing file that has none could never be confirmed. This dialog confirms the
// typed name with the extension added when that file exists, else the name as typed when that
// file exists, and else tells the user that there is no such file.
class TFileDialog : public QFileDialog {
 public:
  TFileDialog(QWidget* parent, const QString& caption, QString defaultExt)
      : QFileDialog(parent, caption), defaultExt_(std::move(defaultExt)) {
    // Every typed name may be confirmed; accept() decides.
    setFileMode(QFileDialog::AnyFile);
  }

 protected:
  void accept() override {
    const QStringList typed = selectedFiles();
    if (typed.size() != 1 || QFileInfo(typed.constFirst()).isDir()) {
      QFileDialog::accept();  // a folder is entered, not confirmed
      return;
    }
    const QString& asTyped = typed.constFirst();
    QStringList candidates;
    if (!defaultExt_.isEmpty() && !QFileInfo(asTyped).fileName().contains(QLatin1Char('.'))) {
      candidates << asTyped + QLatin1Char('.') + defaultExt_;
    }
    candidates << asTyped;
    for (const QString& candidate : candidates) {
      if (QFileInfo(candidate).isFile()) {
        selectFile(candidate);
        QFileDialog::accept();
        return;
      }
    }
    // Qt's own words, so that its translations apply.
    QMessageBox::warning(this, windowTitle(),
                         QFileDialog::tr("%1\nFile not found.\nPlease verify the "
                                         "correct file name was given.")
                             .arg(QFileInfo(asTyped).fileName()));
  }

 private:
  QString defaultExt_;
};

}  // namespace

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
  std::unique_ptr<QFileDialog> dialog;
  if ((Options & ofFileMustExist) != 0) {
    dialog = std::make_unique<TFileDialog>(parent, Title, DefaultExt);
  } else {
    dialog = std::make_unique<QFileDialog>(parent, Title);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDefaultSuffix(DefaultExt);
  }
  // Qt's own dialog: the desktop's native one may filter case-sensitively, hiding "a.dwg".
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setOption(QFileDialog::HideNameFilterDetails);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setSizeGripEnabled((Options & ofEnableSizing) != 0);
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
  } else {
    QObject::connect(dialog.get(), &QFileDialog::fileSelected,
                     [&chosen](const QString& file) { chosen = file; });
    if (dialog->exec() != QDialog::Accepted) {
      chosen.reset();
    }
  }
  if (!chosen) {
    return false;
  }
  FileName = QFileInfo(*chosen).absoluteFilePath();
  FilterIndex = FilterIndexOf(dialog->selectedNameFilter());
  return true;
}

int TOpenDialog::FilterIndexOf(const QString& selected) const {
  const QStringList parts = Filter.split(QLatin1Char('|'));
  const QStringList nameFilters = NameFilters();
  for (qsizetype i = 0; i < nameFilters.size(); ++i) {
    // With the patterns hidden, Qt reports the chosen entry by its description alone.
    if (nameFilters[i] == selected || parts[2 * i] == selected) {
      return static_cast<int>(i) + 1;
    }
  }
  return 1;
}

void TOpenDialog::SetNextAnswer(TAnswer answer) { nextAnswer_ = std::move(answer); }

}  // namespace vcl
