// The open-file dialog on QFileDialog.
#include "vcl/TOpenDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QTreeView>
#include <algorithm>
#include <utility>

#include "vcl/qt/DialogFrame.h"
#include "vcl/qt/QtControl.h"
#include "vcl/qt/QtDialogs.h"

namespace vcl::qt {

namespace {

// The file that a name typed for a dialog with the default extension `defaultExt` means:
// the name with ".DWG" when that file exists; where it does not, an existing file whose
// extension is the default one in another case ("m.dwg", as on the drawings' home system, where
// case does not matter; of several, the name first in character-code order, so "m.Dwg" before
// "m.dwg"); else the name as typed when that file exists. Empty when there is no such file.
QString ExistingFileMeant(const QString& typed, const QString& defaultExt) {
  const QFileInfo asTyped(typed);
  if (!defaultExt.isEmpty() && !asTyped.fileName().contains(QLatin1Char('.'))) {
    const QString withExtension = asTyped.fileName() + QLatin1Char('.') + defaultExt;
    if (QFileInfo(asTyped.dir(), withExtension).isFile()) {
      return asTyped.dir().filePath(withExtension);
    }
    QStringList spellings;
    // Compared by hand: a typed name may hold characters that a name filter takes as wildcards.
    const QString stem = asTyped.fileName() + QLatin1Char('.');
    for (const QFileInfo& entry : asTyped.dir().entryInfoList(QDir::Files | QDir::Hidden)) {
      if (entry.fileName().startsWith(stem, Qt::CaseSensitive) &&
          entry.fileName().compare(withExtension, Qt::CaseInsensitive) == 0) {
        spellings << entry.fileName();
      }
    }
    if (!spellings.isEmpty()) {
      std::ranges::sort(spellings, [](const QString& left, const QString& right) {
        return left.compare(right, Qt::CaseSensitive) < 0;
      });
      return asTyped.dir().filePath(spellings.constFirst());
    }
  }
  return asTyped.isFile() ? typed : QString();
}

// Qt's own check of "the file must exist" adds the default extension to every name without one
// first, so an existing file that has none could never be confirmed; and Qt's dialog confirms a
// name typed in its name field and confirmed with Enter without any check. This dialog confirms
// whatever way the user chooses (Enter, keypad Enter, the Open button, a double click) the file
// that each typed name means (ExistingFileMeant), the first one of a quoted list; a name that
// means no file is refused with Qt's own message, and the dialog stays open.
class TFileDialog : public QFileDialog {
 public:
  TFileDialog(QWidget* parent, const QString& caption, QString defaultExt)
      : QFileDialog(parent, caption), defaultExt_(std::move(defaultExt)) {
    // Every typed name reaches accept(), which decides.
    setFileMode(QFileDialog::AnyFile);
  }

  [[nodiscard]] const QString& DefaultExt() const noexcept { return defaultExt_; }

 protected:
  void accept() override {
    const QStringList typed = TypedInOrder();
    if (typed.isEmpty()) {
      return;
    }
    if (typed.size() == 1 && QFileInfo(typed.constFirst()).isDir()) {
      QFileDialog::accept();  // a folder is entered, not confirmed
      return;
    }
    QStringList meant;
    for (const QString& name : typed) {
      const QString file = ExistingFileMeant(name, defaultExt_);
      if (file.isEmpty()) {
        // Qt's own words, so that its translations apply.
        QMessageBox::warning(this, windowTitle(),
                             QFileDialog::tr("%1\nFile not found.\nPlease verify the "
                                             "correct file name was given.")
                                 .arg(QFileInfo(name).fileName()));
        return;
      }
      meant << file;
    }
    // Not through QFileDialog::accept(): it reads the name field again, which still holds the
    // typed name while it has the focus.
    Q_EMIT fileSelected(meant.constFirst());
    QDialog::accept();  // NOLINT(bugprone-parent-virtual-call): skips QFileDialog::accept
  }

 private:
  // The names the user confirms, in the order typed. For a quoted list Qt reports them in the
  // order of the list view once it has selected them there as they were typed, which depends on
  // how soon the folder was read; the first name meant is the first one typed.
  [[nodiscard]] QStringList TypedInOrder() const {
    const auto* nameField = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const QString text = nameField != nullptr ? nameField->text() : QString();
    if (!text.contains(QLatin1Char('"'))) {
      return selectedFiles();
    }
    QStringList names;
    const QStringList tokens = text.split(QLatin1Char('"'));
    // "a" "b": the names are the odd tokens, the separators the even ones.
    for (qsizetype i = 1; i < tokens.size(); i += 2) {
      if (!tokens[i].isEmpty()) {
        names << directory().absoluteFilePath(tokens[i]);
      }
    }
    return names;
  }

  QString defaultExt_;
};

// Qt's dialog opens too narrow for its detail view, cutting the type and date columns. Each
// column but the name fits its contents once the folder is read, and the dialog opens wide
// enough for a name of some 40 characters beside them.
void ShowColumnsWhole(QFileDialog& dialog) {
  auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  auto* model = dialog.findChild<QFileSystemModel*>();
  if (view == nullptr || model == nullptr) {
    return;
  }
  QObject::connect(model, &QFileSystemModel::directoryLoaded, view, [view] {
    for (int column = 1; column < view->header()->count(); ++column) {
      view->resizeColumnToContents(column);
    }
  });
  const QFontMetrics metrics(dialog.font());
  const QSize wide(metrics.averageCharWidth() * 120, metrics.height() * 26);
  dialog.resize(dialog.sizeHint().expandedTo(wide));
}

// The name filters as Qt writes them, in the order of the dialog's filter.
QStringList NameFilters(const TOpenDialog& dialog) {
  QStringList nameFilters;
  for (const TFilterEntry& entry : dialog.FilterEntries()) {
    QStringList patterns = ToQString(entry.patterns).split(QLatin1Char(';'), Qt::SkipEmptyParts);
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
    shown.filter.push_back(
        {entry.left(open).toStdString(), entry.mid(open + 2).chopped(1).toStdString()});
  }
  shown.filterIndex = FilterIndexOf(dialog, dialog.selectedNameFilter());
  const QString selected = dialog.selectedFiles().value(0);
  if (!selected.isEmpty() && !QFileInfo(selected).isDir()) {
    shown.fileName = selected.toStdString();
  }
  const auto* checking = dynamic_cast<const TFileDialog*>(&dialog);
  shown.defaultExt =
      (checking != nullptr ? checking->DefaultExt() : dialog.defaultSuffix()).toStdString();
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
  dialog->setWindowFlags(DialogFrameFlags());
  ShowColumnsWhole(*dialog);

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
