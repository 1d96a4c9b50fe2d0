// The open-file dialog as configured and as a user drives it from the keyboard: Qt's own dialog,
// filters matched without regard to case, the existing file meant by a typed name with the
// default extension, reopening on the last confirmed file and filter entry, the columns whole,
// and the user's toolkit settings left untouched.
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>
#include <QUrl>
#include <set>

#include "VclTestMain.h"
#include "vcl/TOpenDialog.h"
#include "vcl/qt/CzechFileTypeTexts.h"
#include "vcl/qt/QtApplication.h"
#include "vcl/qt/QtDialogs.h"

namespace {

const std::string DrawingsFilter = "výkresy AutoCADu|*.DWG|všechny soubory|*.*";

void Touch(const QString& path) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
}

// The names the dialog lists in `folder` as selectable under its current filter.
std::set<QString> ListedNames(QFileDialog& dialog, const QString& folder) {
  auto* model = dialog.findChild<QFileSystemModel*>();
  std::set<QString> names;
  if (model == nullptr) {
    return names;
  }
  const QModelIndex root = model->index(folder);
  for (int row = 0; row < model->rowCount(root); ++row) {
    const QModelIndex index = model->index(row, 0, root);
    if ((model->flags(index) & Qt::ItemIsEnabled) != 0) {
      names.insert(index.data().toString());
    }
  }
  return names;
}

// The file dialog that is up, once it has the keyboard; none when it does not get it, and then it
// is cancelled, so that the checks after Execute fail instead of waiting.
QFileDialog* ActiveFileDialog() {
  auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
  if (dialog != nullptr && !QTest::qWaitForWindowActive(dialog)) {
    dialog->reject();
    return nullptr;
  }
  return dialog;
}

// How the user confirms the name typed in the dialog.
enum Confirmation { ReturnKey, KeypadEnterKey, OpenButton };

void Confirm(QFileDialog& dialog, int confirmation) {
  switch (confirmation) {
    case ReturnKey:
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      break;
    case KeypadEnterKey:
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
      break;
    default: {
      auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
      QTest::mouseClick(buttons->button(QDialogButtonBox::Open), Qt::LeftButton);
    }
  }
}

}  // namespace

class OpenDialogTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init() {
    dialog_ = std::make_unique<vcl::TOpenDialog>();
    dialog_->Title = "výběr souboru";
    dialog_->Filter = DrawingsFilter;
    dialog_->DefaultExt = "DWG";
    dialog_->Options = vcl::ofHideReadOnly | vcl::ofFileMustExist | vcl::ofEnableSizing;
    QVERIFY(folder_.isValid());
    // "m" has two spellings of the extension; "drawing" has the designed one and another.
    for (const char* name : {"a.dwg", "B.DWG", "c.Dwg", "d.txt", "drawing.DWG", "drawing.dwg",
                             "m.dwg", "m.Dwg", "noext", "a"}) {
      Touch(folder_.filePath(QString::fromUtf8(name)));
    }
  }
  void cleanup() {
    vcl::TOpenDialog::SetNextAnswer(nullptr);
    dialog_.reset();
  }

  void ConfiguresQtsOwnDialog() {
    const std::unique_ptr<QFileDialog> dialog = vcl::qt::CreateFileDialog(*dialog_, nullptr);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("výběr souboru"));
    QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
    QCOMPARE(dialog->nameFilters(),
             QStringList({"výkresy AutoCADu (*.DWG)", "všechny soubory (*)"}));
    // The patterns are hidden: Qt reports the entry by its description.
    QCOMPARE(dialog->selectedNameFilter(), QStringLiteral("výkresy AutoCADu"));
    QVERIFY(dialog->isSizeGripEnabled());
    QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
  }

  // It opens with its detail columns whole, each as wide as its contents, the kinds of entry in
  // Czech under a Czech locale, and a frame without minimise or maximise boxes.
  void OpensWithItsColumnsWholeInCzech() {
    const QTemporaryDir place;
    QVERIFY(QDir(place.path()).mkdir(QStringLiteral("výkresy")));
    Touch(place.filePath(QStringLiteral("plán přízemí s dlouhým jménem.dwg")));
    vcl::qt::TCzechFileTypeTexts czech;
    QCoreApplication::installTranslator(&czech);
    const std::unique_ptr<QFileDialog> dialog = vcl::qt::CreateFileDialog(*dialog_, nullptr);
    dialog->setDirectory(place.path());
    dialog->open();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    QVERIFY(view != nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(ListedNames(*dialog, place.path()).size(), std::size_t{2}, 5000);
    auto* model = dialog->findChild<QFileSystemModel*>();
    const QModelIndex folder = model->index(place.filePath(QStringLiteral("výkresy")));
    QTRY_COMPARE(model->data(folder.siblingAtColumn(2)).toString(), QStringLiteral("Složka"));
    QCoreApplication::removeTranslator(&czech);
    QHeaderView* header = view->header();
    // The widest entry of a column, as the view draws it.
    const auto contentWidth = [&](int column) {
      int widest = 0;
      const QModelIndex root = view->rootIndex();
      for (int row = 0; row < model->rowCount(root); ++row) {
        widest = std::max(widest, view->sizeHintForIndex(model->index(row, column, root)).width());
      }
      return widest;
    };
    QTRY_VERIFY(header->sectionSize(2) >= contentWidth(2));
    for (int column = 1; column < header->count(); ++column) {
      QVERIFY2(header->sectionSize(column) >= contentWidth(column),
               qPrintable(QStringLiteral("column %1 cut").arg(column)));
      QVERIFY2(header->sectionViewportPosition(column) + header->sectionSize(column) <=
                   view->viewport()->width(),
               qPrintable(QStringLiteral("column %1 beyond the view").arg(column)));
    }
    QVERIFY(dialog->windowFlags().testFlag(Qt::CustomizeWindowHint));
    QVERIFY(!dialog->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!dialog->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    dialog->reject();
  }

  void FiltersIgnoreCase() {
    const std::unique_ptr<QFileDialog> dialog = vcl::qt::CreateFileDialog(*dialog_, nullptr);
    dialog->setDirectory(folder_.path());
    dialog->open();
    QTRY_VERIFY_WITH_TIMEOUT(ListedNames(*dialog, folder_.path()).size() >= 3, 5000);
    QCOMPARE(ListedNames(*dialog, folder_.path()),
             std::set<QString>(
                 {"a.dwg", "B.DWG", "c.Dwg", "drawing.DWG", "drawing.dwg", "m.dwg", "m.Dwg"}));

    dialog->selectNameFilter(dialog->nameFilters().at(1));
    QTRY_COMPARE_WITH_TIMEOUT(ListedNames(*dialog, folder_.path()).size(), std::size_t{10}, 5000);
    dialog->reject();
  }

  // A name typed into the dialog's name field, where the focus is when it opens, and confirmed
  // as a user does: each way gives the existing file meant, the default extension added where
  // the name has none, or refuses the name and stays open.
  void ConfirmsTheExistingFileMeant_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("confirmation");
    QTest::addColumn<QString>("confirmed");  // empty: refused
    const int enter = ReturnKey;
    QTest::newRow("name, Enter") << "B" << enter << "B.DWG";
    QTest::newRow("name, keypad Enter") << "B" << int{KeypadEnterKey} << "B.DWG";
    QTest::newRow("name, Open button") << "drawing" << int{OpenButton} << "drawing.DWG";
    QTest::newRow("full path, Enter") << "%1/B" << enter << "B.DWG";
    QTest::newRow("quoted name, Enter") << R"("drawing")" << enter << "drawing.DWG";
    QTest::newRow("quoted list: the first, Enter") << R"("B" "a")" << enter << "B.DWG";
    QTest::newRow("extension in another case") << "a" << enter << "a.dwg";
    QTest::newRow("several cases: first in code order") << "m" << enter << "m.Dwg";
    QTest::newRow("the designed case before any other") << "drawing" << enter << "drawing.DWG";
    QTest::newRow("other case of the name is not meant") << "A" << enter << "";
    QTest::newRow("existing file without extension") << "noext" << enter << "noext";
    QTest::newRow("own extension kept") << "d.txt" << enter << "d.txt";
    QTest::newRow("missing file refused") << "missing" << enter << "";
    QTest::newRow("missing file refused, keypad Enter") << "missing" << int{KeypadEnterKey} << "";
    QTest::newRow("quoted list with a missing name refused") << R"("B" "missing")" << enter << "";
    QTest::newRow("wildcard characters are no pattern") << "[a]" << enter << "";
  }
  void ConfirmsTheExistingFileMeant() {
    QFETCH(QString, typed);
    QFETCH(int, confirmation);
    QFETCH(QString, confirmed);
    typed.replace(QStringLiteral("%1"), folder_.path());
    // Opens in the fixture folder, on a file chosen before.
    dialog_->FileName = folder_.filePath(QStringLiteral("d.txt")).toStdString();
    dialog_->FilterIndex = 2;

    QString refusal;
    bool typedInNameField = false;
    QTimer::singleShot(0, [&] {
      QFileDialog* dialog = ActiveFileDialog();
      if (dialog == nullptr) {
        return;
      }
      QWidget* field = QApplication::focusWidget();
      typedInNameField = field != nullptr && field->objectName() == "fileNameEdit";
      QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(field, typed);
      // A refusal comes as a modal message; it is read and closed as soon as it is up.
      QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
          refusal = box->text();
          box->close();
        }
      });
      Confirm(*dialog, confirmation);
      if (dialog->isVisible()) {
        QTest::keyClick(dialog, Qt::Key_Escape);
      }
    });
    const bool chosen = dialog_->Execute();
    QVERIFY(typedInNameField);
    if (confirmed.isEmpty()) {
      QVERIFY(!chosen);
      QVERIFY2(refusal.contains(QStringLiteral("File not found")), qPrintable(refusal));
      return;
    }
    QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
    QVERIFY(chosen);
    QCOMPARE(QString::fromStdString(dialog_->FileName), folder_.filePath(confirmed));
  }

  // Qt's dialog reads and writes the user's toolkit settings: its last folder and a history.
  // Seeded with such settings, a dialog opened, used and closed neither shows nor changes them.
  void LeavesTheToolkitSettingsUntouched() {
    const QString settingsFile =
        QDir(PrivateHome().ConfigFolder()).filePath(QStringLiteral("QtProject.conf"));
    QVERIFY(QDir().mkpath(PrivateHome().ConfigFolder()));
    // A folder that no dialog of this run has been in.
    const QTemporaryDir earlierRun;
    const QString earlierFolder = QUrl::fromLocalFile(earlierRun.path()).toString();
    const QByteArray seeded =
        QStringLiteral("[FileDialog]\nhistory=%1\nlastVisited=%1\nviewMode=List\n")
            .arg(earlierFolder)
            .toUtf8();
    {
      QFile file(settingsFile);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(seeded);
    }
    QStringList historyShown;
    QString openedIn;
    QTimer::singleShot(0, [&] {
      QFileDialog* dialog = ActiveFileDialog();
      if (dialog == nullptr) {
        return;
      }
      historyShown = dialog->history();
      openedIn = dialog->directory().path();
      QTest::keyClicks(QApplication::focusWidget(), folder_.filePath(QStringLiteral("B")));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    QVERIFY(dialog_->Execute());  // the dialog is destroyed on the way out
    QCOMPARE(QString::fromStdString(dialog_->FileName), folder_.filePath(QStringLiteral("B.DWG")));
    QVERIFY2(!historyShown.join(' ').contains(earlierRun.path()),
             qPrintable(historyShown.join(' ')));
    QVERIFY(openedIn != earlierRun.path());
    QFile file(settingsFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), seeded);
    QCOMPARE(QDir(PrivateHome().ConfigFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("QtProject.conf")});
  }

  void ReopensOnLastConfirmedFileAndFilter() {
    const std::string chosen = folder_.filePath(QStringLiteral("a.dwg")).toStdString();
    vcl::TOpenDialog::SetNextAnswer([&](const vcl::TOpenDialogShown&) {
      return vcl::TOpenDialogChoice{chosen, 2};
    });
    QVERIFY(dialog_->Execute());
    QCOMPARE(dialog_->FileName, chosen);
    QCOMPARE(dialog_->FilterIndex, 2);

    // The real dialog as configured for the next use.
    const std::unique_ptr<QFileDialog> dialog = vcl::qt::CreateFileDialog(*dialog_, nullptr);
    QCOMPARE(dialog->selectedFiles().value(0).toStdString(), chosen);
    QCOMPARE(dialog->selectedNameFilter(), QStringLiteral("všechny soubory"));
    std::optional<vcl::TOpenDialogShown> shown;
    vcl::TOpenDialog::SetNextAnswer([&](const vcl::TOpenDialogShown& seen) {
      shown = seen;
      return std::nullopt;
    });
    QVERIFY(!dialog_->Execute());
    QVERIFY(shown.has_value());
    QCOMPARE(shown->fileName, chosen);
    QCOMPARE(shown->filterIndex, 2);
    // A cancel changes nothing.
    QCOMPARE(dialog_->FileName, chosen);
    QCOMPARE(dialog_->FilterIndex, 2);
  }

  void QtTextsFollowTheLocale() {
    QTranslator czech;
    QVERIFY(vcl::qt::InstallQtTranslations(czech, QLocale(QLocale::Czech, QLocale::Czechia)));
    QCoreApplication::installTranslator(&czech);
    QDialogButtonBox buttons(QDialogButtonBox::Open | QDialogButtonBox::Cancel);
    QString open = buttons.button(QDialogButtonBox::Open)->text();
    QString cancel = buttons.button(QDialogButtonBox::Cancel)->text();
    QCoreApplication::removeTranslator(&czech);
    QCOMPARE(open.remove(QLatin1Char('&')), QStringLiteral("Otevřít"));
    QCOMPARE(cancel.remove(QLatin1Char('&')), QStringLiteral("Zrušit"));
  }

 private:
  QTemporaryDir folder_;
  std::unique_ptr<vcl::TOpenDialog> dialog_;
};

VCL_TEST_MAIN(OpenDialogTest)
#include "OpenDialogTest.moc"
