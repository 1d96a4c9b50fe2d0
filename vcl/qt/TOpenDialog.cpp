// The open-file dialog on QFileDialog.
#include "vcl/TOpenDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <utility>

#include "vcl/qt/QtControl.h"
#include "vcl/qt/QtDialogs.h"

namespace vcl::qt {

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

  [[nodiscard]] const QString& DefaultExt() const noexcept { return defaultExt_; }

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

// The name filters as Qt writes them, in the order of the dialog's filter.
QStringList NameFilters(const TOpenDialog& dialog) {
  QStringList nameFilters;
  for (const TFilterEntry& entry : dialog.FilterEntries()) {
    QStringList patterns =
        ToQString(entry.patterns).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& pattern : patterns) {
      // "*.*" means every file, also one without an extension.
      if (pattern == QLatin1String("*.*")) {
        pattern = QStringLiteral("*");
      }
    }
    nameFilters << QStringLiteral("%1 (%2)").arg(ToQString(entry.description),
                                                 patterns.join(QLatin1Char(' ')));
  }
  return nameFilters;
}

// The 1-based entry that `selected` names, by description or in full; 1 if none.
int FilterIndexOf(const QFileDialog& dialog, const QString& selected) {
  const QStringList nameFilters = dialog.nameFilters();
  for (qsizetype i = 0; i < nameFilters.size(); ++i) {
    // With the patterns hidden, Qt reports the chosen entry by its description alone.
    const QString& entry = nameFilters[i];
    if (entry == selected || entry.section(QStringLiteral(" ("), 0, 0) == selected) {
      return static_cast<int>(i) + 1;
    }
  }
  return 1;
}

// What a seam's answer is told of the dialog.
TOpenDialogShown DescribeDialog(const QFileDialog& dialog) {
  TOpenDialogShown shown{};
  shown.title = dialog.windowTitle().toStdString();
  for (const QString& entry : dialog.nameFilters()) {
    const qsizetype open = entry.lastIndexOf(QStringLiteral(" ("));
    shown.filter.push_back({entry.left(open).toStdString(),
                            entry.mid(open + 2).chopped(1).toStdString()});
  }
  shown.filterIndex = FilterIndexOf(dialog, dialog.selectedNameFilter());
  const QString selected = dialog.selectedFiles().value(0);
  if (!selected.isEmpty() && !QFileInfo(selected).isDir()) {
    shown.fileName = selected.toStdString();
  }
  const auto* checking = dynamic_cast<const TFileDialog*>(&dialog);
  shown.defaultExt = (checking != nullptr ? checking->DefaultExt() : dialog.defaultSuffix())
                         .toStdString();
  shown.hidesReadOnly = true;  // Qt's dialog has no read-only check box
  shown.fileMustExist = checking != nullptr;
  shown.sizable = dialog.isSizeGripEnabled();
  return shown;
}

}  // namespace

std::unique_ptr<QFileDialog> CreateFileDialog(const TOpenDialog& design, QWidget* parent) {
  const QString title = ToQString(design.Title);
  const QString defaultExt = ToQString(design.DefaultExt);
  std::unique_ptr<QFileDialog> dialog;
  if ((design.Options & ofFileMustExist) != 0) {
    dialog = std::make_unique<TFileDialog>(parent, title, defaultExt);
  } else {
    dialog = std::make_unique<QFileDialog>(parent, title);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDefaultSuffix(defaultExt);
  }
  // Qt's own dialog: the desktop's native one may filter case-sensitively, hiding "a.dwg".
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setOption(QFileDialog::HideNameFilterDetails);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setSizeGripEnabled((design.Options & ofEnableSizing) != 0);
  dialog->setWindowModality(Qt::ApplicationModal);

  const QStringList nameFilters = NameFilters(design);
  dialog->setNameFilters(nameFilters);
  if (design.FilterIndex >= 1 && design.FilterIndex <= nameFilters.size()) {
    dialog->selectNameFilter(nameFilters[design.FilterIndex - 1]);
  }
  if (!design.FileName.empty()) {
    // Opens in the folder of the last chosen file, with that file selected.
    dialog->selectFile(ToQString(design.FileName));
  }
  return dialog;
}

}  // namespace vcl::qt

namespace vcl {

bool TOpenDialog::Execute() {
  const std::unique_ptr<QFileDialog> dialog =
      qt::CreateFileDialog(*this, QApplication::activeWindow());
  std::optional<TOpenDialogChoice> chosen;
  if (const TAnswer answer = TakeNextAnswer()) {
    chosen = answer(qt::DescribeDialog(*dialog));
  } else {
    QObject::connect(dialog.get(), &QFileDialog::fileSelected, [&](const QString& file) {
      chosen = TOpenDialogChoice{file.toStdString(),
                                 qt::FilterIndexOf(*dialog, dialog->selectedNameFilter())};
    });
    if (dialog->exec() != QDialog::Accepted) {
      chosen.reset();
    }
  }
  if (!chosen) {
    return false;
  }
  FileName = QFileInfo(qt::ToQString(chosen->fileName)).absoluteFilePath().toStdString();
  FilterIndex = chosen->filterIndex;
  return true;
}

}  // namespace vcl
