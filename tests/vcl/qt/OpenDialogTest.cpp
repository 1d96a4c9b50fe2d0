// The open-file dialog as configured: Qt's own dialog, filters matched without regard to case,
// the default extension, and reopening on the last confirmed file and filter entry.
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <set>

#include "VclTestMain.h"
#include "vcl/TOpenDialog.h"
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
    for (const char* name : {"a.dwg", "B.DWG", "c.Dwg", "d.txt", "drawing.DWG", "noext"}) {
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

  void FiltersIgnoreCase() {
    const std::unique_ptr<QFileDialog> dialog = vcl::qt::CreateFileDialog(*dialog_, nullptr);
    dialog->setDirectory(folder_.path());
    dialog->open();
    QTRY_VERIFY_WITH_TIMEOUT(ListedNames(*dialog, folder_.path()).size() >= 3, 5000);
    QCOMPARE(ListedNames(*dialog, folder_.path()),
             std::set<QString>({"a.dwg", "B.DWG", "c.Dwg", "drawing.DWG"}));

    dialog->selectNameFilter(dialog->nameFilters().at(1));
    QTRY_COMPARE_WITH_TIMEOUT(ListedNames(*dialog, folder_.path()).size(), std::size_t{6}, 5000);
    dialog->reject();
  }

  // Typed "drawing" opens "drawing.DWG"; an existing file without extension opens as it is; a
  // name that names no file is refused.
  void AddsDefaultExtensionAndWantsAnExistingFile_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("confirmed");
    QTest::newRow("extension added") << "drawing"
                                     << "drawing.DWG";
    QTest::newRow("existing file without extension") << "noext"
                                                     << "noext";
    QTest::newRow("own extension kept") << "d.txt"
                                        << "d.txt";
    QTest::newRow("missing file refused") << "missing"
                                          << "";
  }
  void AddsDefaultExtensionAndWantsAnExistingFile() {
    QFETCH(QString, typed);
    QFETCH(QString, confirmed);
    const std::unique_ptr<QFileDialog> dialog = vcl::qt::CreateFileDialog(*dialog_, nullptr);
    dialog->setDirectory(folder_.path());
    dialog->selectNameFilter(dialog->nameFilters().at(1));
    QSignalSpy confirmations(dialog.get(), &QFileDialog::fileSelected);
    dialog->open();
    auto* nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QVERIFY(nameEdit != nullptr && buttons != nullptr);

    // A refusal comes as a modal message; it is read and closed as soon as it is up.
    QString refusal;
    QTimer::singleShot(0, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        refusal = box->text();
        box->close();
      }
    });
    nameEdit->setText(typed);
    buttons->button(QDialogButtonBox::Open)->click();
    if (confirmed.isEmpty()) {
      QVERIFY(dialog->isVisible());
      QCOMPARE(confirmations.size(), 0);
      QVERIFY2(refusal.contains(typed) && refusal.contains(QStringLiteral("File not found")),
               qPrintable(refusal));
      dialog->reject();
      return;
    }
    QVERIFY(refusal.isEmpty());
    QVERIFY(!dialog->isVisible());
    QCOMPARE(confirmations.size(), 1);
    QCOMPARE(confirmations.at(0).at(0).toString(), folder_.filePath(confirmed));
  }

  void ReopensOnLastConfirmedFileAndFilter() {
    const std::string chosen = folder_.filePath(QStringLiteral("a.dwg")).toStdString();
    vcl::TOpenDialog::SetNextAnswer(
        [&](const vcl::TOpenDialogShown&) { return vcl::TOpenDialogChoice{chosen, 2}; });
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
