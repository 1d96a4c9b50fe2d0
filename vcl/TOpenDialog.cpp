// The open-file dialog on QFileDialog.
#include "vcl/TOpenDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMessageBox>
#include <QTreeView>
#include <algorithm>
#include <utility>

#include "vcl/DialogFrame.h"

namespace vcl {

TOpenDialog::TAnswer TOpenDialog::nextAnswer_;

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

 protected:
  void accept() override {
    const QStringList typed = selectedFiles();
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
  dialog->setWindowFlags(DialogFrameFlags());
  ShowColumnsWhole(*dialog);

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
