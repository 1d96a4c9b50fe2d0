// The main window driven through its real components, found by name, on Qt's offscreen platform:
// the verdicts, the path field, the browse command, the error box and the keyboard.
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <optional>

#include "scan/Marker.h"
#include "tests/vcl/VclTestMain.h"
#include "ui/Shell.h"
#include "ui/TForm1.h"
#include "vcl/TErrorBox.h"
#include "vcl/TOpenDialog.h"
#include "vcl/TScreen.h"

namespace {

QByteArray MarkerBytes() {
  return {reinterpret_cast<const char*>(VbaProjectMarker.data()),
          static_cast<qsizetype>(VbaProjectMarker.size())};
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
  QCOMPARE(file.write(bytes), bytes.size());
}

// Types `text` character by character as key events that carry it, as a keyboard would;
// QTest::keyClicks cannot send characters outside Latin-1's key codes.
void TypeText(QWidget* widget, const QString& text) {
  for (const QChar character : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(character));
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
  }
}

std::optional<Qt::CursorShape> OverrideShape() {
  const QCursor* cursor = QGuiApplication::overrideCursor();
  if (cursor == nullptr) {
    return std::nullopt;
  }
  return cursor->shape();
}

struct SeenBox {
  QString caption;
  QString text;
  QMessageBox::Icon icon;
  qsizetype buttonCount;
  std::optional<Qt::CursorShape> cursor;  // the cursor while the box is up
  bool noMacrosShown;
  bool macrosShown;
};

}  // namespace

class Form1Test : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init() {
    QVERIFY(folder_.isValid());
    macros_ = folder_.filePath(QStringLiteral("makra.dwg"));
    noMacros_ = folder_.filePath(QStringLiteral("bez maker.DWG"));
    // The marker after a broken start of it, away from the first byte.
    WriteFile(macros_, QByteArray("AC1018 V\0B", 10) + MarkerBytes() + QByteArray(100, 'x'));
    // The marker less its last byte.
    WriteFile(noMacros_, QByteArray("AC1018") + MarkerBytes().chopped(1));

    // A box or dialog that no check expected would block the test: close it and fail.
    unexpectedModal_.clear();
    modalWatchdog_.setInterval(200);
    connect(&modalWatchdog_, &QTimer::timeout, this, [this] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        unexpectedModal_ =
            modal->windowTitle() + QLatin1String(": ") + modal->property("text").toString();
        modal->close();
      }
    });
    modalWatchdog_.start();

    form_ = std::make_unique<TForm1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    edit_ = Find<QLineEdit>("Edit1");
    noMacrosLabel_ = Find<QLabel>("Label2");
    macrosLabel_ = Find<QLabel>("Label3");
  }
  void cleanup() {
    modalWatchdog_.stop();
    modalWatchdog_.disconnect();
    vcl::TErrorBox::SetNextAnswer(nullptr);
    vcl::TOpenDialog::SetNextAnswer(nullptr);
    form_.reset();
    QVERIFY2(unexpectedModal_.isEmpty(), qPrintable("unexpected box " + unexpectedModal_));
  }

  void ControlsSitWhereDesigned_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::newRow("Edit1") << "Edit1"
                           << "" << QRect(88, 12, 209, 21) << "";
    QTest::newRow("Button1") << "Button1"
                             << "" << QRect(320, 10, 75, 25) << "procházet";
    QTest::newRow("Button2") << "Button2"
                             << "" << QRect(320, 40, 75, 25) << "test";
    QTest::newRow("Button3") << "Button3"
                             << "" << QRect(320, 72, 75, 25) << "zavřít";
    QTest::newRow("GroupBox1") << "GroupBox1"
                               << "" << QRect(8, 40, 289, 57) << " výsledek testu ";
  }
  void ControlsSitWhereDesigned() {
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    auto* control = Find<QWidget>(name.toUtf8().constData());
    QCOMPARE(control->parentWidget(), form_->ClientArea());
    QCOMPARE(control->geometry(), geometry);
    QString shown = control->property("text").toString();
    if (auto* group = qobject_cast<QGroupBox*>(control)) {
      shown = group->title();
    }
    QCOMPARE(shown, text);
    QCOMPARE(QFontInfo(control->font()).family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(control->font().pixelSize(), 11);
  }

  void LabelsAreSizedToTheirTextAndCentred_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("designed");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<QColor>("color");
    QTest::newRow("Label1") << "Label1"
                            << "ClientArea"
                            << "jméno souboru:" << QRect(8, 16, 72, 13) << 11
                            << QGuiApplication::palette().color(QPalette::WindowText);
    QTest::newRow("Label2") << "Label2"
                            << "GroupBox1"
                            << "soubor neobsahuje VBA makra" << QRect(32, 24, 228, 20) << 16
                            << QColor(0, 128, 0);
    QTest::newRow("Label3") << "Label3"
                            << "GroupBox1"
                            << "soubor obsahuje VBA makra" << QRect(40, 24, 210, 20) << 16
                            << QColor(255, 0, 0);
  }
  void LabelsAreSizedToTheirTextAndCentred() {
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QString, text);
    QFETCH(QRect, designed);
    QFETCH(int, pixelSize);
    QFETCH(QColor, color);
    auto* label = Find<QLabel>(name.toUtf8().constData());
    QCOMPARE(label->parentWidget()->objectName(), parent);
    QCOMPARE(label->text(), text);
    // Where MS Sans Serif has no face of the size, another font keeps the designed size.
    const int delivered = QFontInfo(label->font()).pixelSize();
    QVERIFY2(delivered >= pixelSize - 1 && delivered <= pixelSize + 2,
             qPrintable(QString::number(delivered)));
    QCOMPARE(label->palette().color(QPalette::WindowText), color);
    QVERIFY(label->autoFillBackground());

    const QFontMetrics metrics(label->font());
    QCOMPARE(label->size(), QSize(metrics.horizontalAdvance(text), metrics.height()));
    // The font's metrics come close to the design's.
    QVERIFY2(std::abs(label->width() - designed.width()) <= designed.width() / 10,
             qPrintable(QString::number(label->width())));
    QCOMPARE(label->y(), designed.y());
    if (parent == QLatin1String("GroupBox1")) {
      const int groupWidth = label->parentWidget()->width();
      QVERIFY(std::abs(2 * label->x() + label->width() - groupWidth) <= 1);
    } else {
      QCOMPARE(label->x(), designed.x());
    }
  }

  void WindowAsDesigned() {
    QCOMPARE(form_->windowTitle(), QStringLiteral("test přítomnosti VBA maker v DWG souboru"));
    QCOMPARE(form_->size(), QSize(401, 121));
    QCOMPARE(form_->pos(), QPoint(237, 123));
    QCOMPARE(form_->ClientArea()->palette().color(QPalette::Window),
             QGuiApplication::palette().color(QPalette::Button));
    QVERIFY(form_->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(form_->windowFlags() & Qt::WindowMaximizeButtonHint);
    // On first show the path is empty, no verdict shows, and the focus is in the path field.
    QCOMPARE(edit_->text(), QString());
    QVERIFY(!noMacrosLabel_->isVisible() && !macrosLabel_->isVisible());
    QCOMPARE(QApplication::focusWidget(), edit_);
  }

  // The classic look, measured in the drawn pixels: the group's caption sits on its frame's top
  // line, and the verdict fills its rectangle with exactly the colour of the group's inside.
  void GroupCaptionOnItsFrameAndVerdictInTheGroupsColour() {
    TestPath(macros_);
    auto* group = Find<QWidget>("GroupBox1");
    const QImage client = form_->ClientArea()->grab().toImage();
    const QColor face = QGuiApplication::palette().color(QPalette::Button);
    const auto differs = [&](int x, int y, int by) {
      const QColor pixel = client.pixelColor(x, y);
      return std::abs(pixel.red() - face.red()) + std::abs(pixel.green() - face.green()) +
                 std::abs(pixel.blue() - face.blue()) >
             by;
    };
    // The frame's top line, seen right of the caption: the group's first drawn row there.
    const int frameX = group->geometry().right() - 20;
    int frameTop = -1;
    for (int y = group->y(); y < group->geometry().bottom() && frameTop < 0; ++y) {
      frameTop = differs(frameX, y, 0) ? y : -1;
    }
    // The caption's ink: the dark pixels of its first letters.
    int inkTop = -1;
    int inkBottom = -1;
    for (int y = group->y(); y < group->y() + 20; ++y) {
      for (int x = group->x() + 8; x < group->x() + 40; ++x) {
        if (differs(x, y, 300)) {
          inkTop = inkTop < 0 ? y : inkTop;
          inkBottom = y;
        }
      }
    }
    QVERIFY2(inkTop >= 0 && inkTop < frameTop && frameTop < inkBottom,
             qPrintable(QStringLiteral("frame at %1, caption from %2 to %3")
                            .arg(frameTop)
                            .arg(inkTop)
                            .arg(inkBottom)));

    const QPoint label = macrosLabel_->mapTo(form_->ClientArea(), QPoint(0, 0));
    const QColor labelFill = client.pixelColor(label);  // a corner, where no letter reaches
    const QColor groupInside = client.pixelColor(group->x() + 12, label.y() + 4);
    QCOMPARE(labelFill, groupInside);
    QCOMPARE(groupInside, face);
  }

  // Smaller than the controls need, the window scrolls; its controls do not move.
  void ShrinkingScrollsInsteadOfMovingControls() {
    form_->resize(200, 80);
    QTRY_COMPARE(form_->size(), QSize(200, 80));
    QCOMPARE(Find<QWidget>("Button3")->geometry(), QRect(320, 72, 75, 25));
    auto* area = form_->findChild<QScrollArea*>();
    QVERIFY(area != nullptr);
    QTRY_VERIFY(area->horizontalScrollBar()->isVisible());
    QVERIFY(area->verticalScrollBar()->isVisible());
    form_->resize(600, 300);
    QTRY_VERIFY(!area->horizontalScrollBar()->isVisible());
    QCOMPARE(Find<QWidget>("Button3")->geometry(), QRect(320, 72, 75, 25));
  }

  void VerdictFollowsTheFile() {
    TestPath(macros_);
    QVERIFY(macrosLabel_->isVisible() && !noMacrosLabel_->isVisible());

    SetPath(noMacros_);
    ClickTest();
    QVERIFY(noMacrosLabel_->isVisible() && !macrosLabel_->isVisible());

    // The same path again after the file changed on disk: only the new verdict shows.
    WriteFile(noMacros_, MarkerBytes());
    ClickTest();
    QVERIFY(macrosLabel_->isVisible() && !noMacrosLabel_->isVisible());
  }

  void PathGoesOnExactly_data() {
    QTest::addColumn<QString>("fileName");
    QTest::newRow("blanks before and after") << "  s mezerami .dwg ";
    QTest::newRow("Czech letters") << "výkres č. 1 – ŘÍZENÍ.dwg";
  }
  void PathGoesOnExactly() {
    QFETCH(QString, fileName);
    const QString path = folder_.filePath(fileName);
    WriteFile(path, MarkerBytes());
    edit_->setFocus();
    TypeText(edit_, path);
    QCOMPARE(edit_->text(), path);
    ClickTest();
    QVERIFY(macrosLabel_->isVisible());
  }

  void EmptyPathDoesNothing() {
    bool boxShown = false;
    vcl::TErrorBox::SetNextAnswer([&](QMessageBox&) {
      boxShown = true;
      return QMessageBox::Ok;
    });
    // A cursor change hands pending events over at once, which would run this timer.
    bool ranDuringTest = false;
    QTimer::singleShot(0, [&] { ranDuringTest = true; });
    ClickTest();
    QVERIFY(!ranDuringTest);
    QVERIFY(!boxShown);
    QVERIFY(!noMacrosLabel_->isVisible() && !macrosLabel_->isVisible());
    QCOMPARE(OverrideShape(), std::nullopt);

    // A path of blanks is not empty: it is tested, and no such file exists.
    SetPath(QStringLiteral("   "));
    ClickTest();
    QVERIFY(boxShown);
  }

  // The hourglass shows before the scan blocks the thread, and is gone after it.
  void HourglassDuringTheScan() {
    SetPath(macros_);
    std::optional<Qt::CursorShape> duringScan;
    QTimer::singleShot(0, [&] { duringScan = OverrideShape(); });
    ClickTest();
    QCOMPARE(duringScan, std::optional(Qt::WaitCursor));
    QCOMPARE(OverrideShape(), std::nullopt);
    QCOMPARE(vcl::Screen().Cursor(), vcl::crDefault);
  }

  void FailureShowsErrorBox_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("text");
    QTest::newRow("missing file") << "nic.dwg"
                                  << "File not found.";
    QTest::newRow("missing folder") << "není/nic.dwg"
                                    << "Invalid filename.";
    QTest::newRow("a folder") << "."
                              << "File access denied.";
  }
  void FailureShowsErrorBox() {
    QFETCH(QString, path);
    QFETCH(QString, text);
    // An earlier verdict stays on show while the box is up and after it.
    TestPath(macros_);
    QVERIFY(macrosLabel_->isVisible());
    std::optional<SeenBox> seen;
    vcl::TErrorBox::SetNextAnswer([&](QMessageBox& box) {
      seen = SeenBox{box.windowTitle(),        box.text(),      box.icon(),
                     box.buttons().size(),     OverrideShape(), noMacrosLabel_->isVisible(),
                     macrosLabel_->isVisible()};
      return QMessageBox::Ok;
    });
    // Without blocking the edit, the path changes silently: use the folder as the base.
    const QSignalBlocker quiet(edit_);
    edit_->setText(path.startsWith(QLatin1Char('.')) ? folder_.path() : folder_.filePath(path));
    ClickTest();

    QVERIFY(seen.has_value());
    QCOMPARE(seen->text, text);
    QCOMPARE(seen->caption, vcl::Application().Title());
    QCOMPARE(seen->icon, QMessageBox::Critical);
    QCOMPARE(seen->buttonCount, 1);
    QCOMPARE(seen->cursor, std::nullopt);
    QVERIFY(seen->macrosShown && !seen->noMacrosShown);
    QVERIFY(macrosLabel_->isVisible() && !noMacrosLabel_->isVisible());
    QCOMPARE(OverrideShape(), std::nullopt);
    // The button pressed with the mouse keeps the focus; the window goes on at once.
    QCOMPARE(QApplication::focusWidget(), Find<QWidget>("Button2"));
    SetPath(noMacros_);
    ClickTest();
    QVERIFY(noMacrosLabel_->isVisible());
  }

  void ChangingThePathHidesTheVerdict() {
    TestPath(macros_);
    edit_->setText(macros_);  // the same text: no change
    QVERIFY(macrosLabel_->isVisible());
    edit_->setFocus();
    edit_->end(false);
    TypeText(edit_, QStringLiteral("x"));
    QVERIFY(!macrosLabel_->isVisible() && !noMacrosLabel_->isVisible());
  }

  void BrowseConfirmedPutsThePathAndOpensOnItNextTime() {
    SetPath(QStringLiteral("typed by hand"));
    TestPath(macros_);
    QString title;
    QStringList filters;
    QString filterOnFirstUse;
    vcl::TOpenDialog::SetNextAnswer([&](QFileDialog& dialog) -> std::optional<QString> {
      title = dialog.windowTitle();
      filters = dialog.nameFilters();
      filterOnFirstUse = dialog.selectedNameFilter();
      dialog.selectNameFilter(filters.value(1));
      return noMacros_;
    });
    QTest::mouseClick(Find<QWidget>("Button1"), Qt::LeftButton);
    QCOMPARE(title, QStringLiteral("výběr souboru"));
    QCOMPARE(filters, QStringList({"výkresy AutoCADu (*.DWG)", "všechny soubory (*)"}));
    QCOMPARE(filterOnFirstUse, QStringLiteral("výkresy AutoCADu"));
    QCOMPARE(edit_->text(), noMacros_);
    QVERIFY(!macrosLabel_->isVisible() && !noMacrosLabel_->isVisible());

    QString openedOn;
    QString filterOnReopen;
    vcl::TOpenDialog::SetNextAnswer([&](QFileDialog& dialog) -> std::optional<QString> {
      openedOn = dialog.selectedFiles().value(0);
      filterOnReopen = dialog.selectedNameFilter();
      return std::nullopt;
    });
    QTest::mouseClick(Find<QWidget>("Button1"), Qt::LeftButton);
    QCOMPARE(openedOn, noMacros_);
    QCOMPARE(filterOnReopen, QStringLiteral("všechny soubory"));
    QCOMPARE(QApplication::focusWidget(), Find<QWidget>("Button1"));
  }

  // The way a user went: "procházet", the path typed without its extension into the dialog's
  // name field, where the focus is, and Enter. The existing drawing lands in the path field.
  void BrowseByTypingANameAndEnter() {
    const QString typed = noMacros_.chopped(4);  // "bez maker" without ".DWG"
    bool typedInNameField = false;
    // The user acts once the dialog is up and active; should it not come up so within 5 s,
    // whatever is modal is closed and the test fails instead of hanging.
    modalWatchdog_.stop();
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, this, [] {
      for (int box = 0; box < 3 && QApplication::activeModalWidget() != nullptr; ++box) {
        QApplication::activeModalWidget()->close();
      }
    });
    deadline.start(5000);
    QTimer user;
    user.setInterval(10);
    connect(&user, &QTimer::timeout, this, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr || !dialog->isActiveWindow()) {
        return;
      }
      user.stop();
      QWidget* field = QApplication::focusWidget();
      typedInNameField = field != nullptr && field->objectName() == "fileNameEdit";
      QTest::keyClicks(field, typed);
      QTest::keyClick(field, Qt::Key_Return);
    });
    user.start();
    QTest::mouseClick(Find<QWidget>("Button1"), Qt::LeftButton);
    QVERIFY(typedInNameField);
    QCOMPARE(edit_->text(), noMacros_);
    ClickTest();
    QVERIFY(noMacrosLabel_->isVisible());
  }

  void BrowseCancelledKeepsThePathButHidesTheVerdict() {
    TestPath(macros_);
    vcl::TOpenDialog::SetNextAnswer([](QFileDialog&) { return std::nullopt; });
    QTest::mouseClick(Find<QWidget>("Button1"), Qt::LeftButton);
    QCOMPARE(edit_->text(), macros_);
    QVERIFY(!macrosLabel_->isVisible() && !noMacrosLabel_->isVisible());
  }

  void TabOrderWrapsAround() {
    const QList<QWidget*> order{edit_, Find<QWidget>("Button1"), Find<QWidget>("Button2"),
                                Find<QWidget>("Button3")};
    SetPath(QStringLiteral("abc"));
    edit_->setFocus();
    for (qsizetype step = 1; step <= order.size(); ++step) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), order[step % order.size()]);
    }
    // Reached by the keyboard, the path field selects all its text.
    QCOMPARE(edit_->selectedText(), QStringLiteral("abc"));
    for (qsizetype step = order.size() - 1; step >= 0; --step) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
      QCOMPARE(QApplication::focusWidget(), order[step]);
    }
  }

  // No button is the default or cancel button; a focused button is pressed by Enter or Space.
  void KeyboardPressesOnlyTheFocusedButton() {
    SetPath(macros_);
    edit_->setFocus();
    QTest::keyClick(edit_, Qt::Key_Return);
    QTest::keyClick(edit_, Qt::Key_Escape);
    QVERIFY(!macrosLabel_->isVisible());
    QVERIFY(form_->isVisible());

    auto* testButton = Find<QWidget>("Button2");
    testButton->setFocus();
    QTest::keyClick(testButton, Qt::Key_Return);
    QVERIFY(macrosLabel_->isVisible());

    SetPath(noMacros_);
    testButton->setFocus();
    QTest::keyClick(testButton, Qt::Key_Space);
    QVERIFY(noMacrosLabel_->isVisible());
  }

  // Dialogs closing, minimising and restoring, or switching away and back keep the state.
  void ActivationEmptiesThePathOnlyOnce() {
    TestPath(macros_);
    vcl::TOpenDialog::SetNextAnswer([](QFileDialog&) { return std::nullopt; });
    QTest::mouseClick(Find<QWidget>("Button1"), Qt::LeftButton);
    ClickTest();
    QEvent deactivate(QEvent::WindowDeactivate);
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(form_.get(), &deactivate);
    QApplication::sendEvent(form_.get(), &activate);
    form_->showMinimized();
    form_->showNormal();
    form_->hide();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    QCOMPARE(edit_->text(), macros_);
    QVERIFY(macrosLabel_->isVisible());
  }

  // "zavřít", and the window system's close (close box, system menu, keyboard, task bar), close
  // the window without asking anything.
  void ClosingEndsTheProgram_data() {
    QTest::addColumn<bool>("byButton");
    QTest::newRow("zavřít") << true;
    QTest::newRow("window system") << false;
  }
  void ClosingEndsTheProgram() {
    QFETCH(bool, byButton);
    SetPath(macros_);
    if (byButton) {
      QTest::mouseClick(Find<QWidget>("Button3"), Qt::LeftButton);
    } else {
      QVERIFY(form_->windowHandle()->close());
    }
    // The window is gone, which ends the loop (the end-to-end test sees the exit status).
    QVERIFY(!form_->isVisible());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
  }

 private:
  template <class Widget>
  Widget* Find(const char* name) {
    auto* widget = form_->findChild<Widget*>(QString::fromUtf8(name));
    if (widget == nullptr) {
      QTest::qFail(qPrintable(QStringLiteral("no component %1").arg(name)), __FILE__, __LINE__);
      throw std::runtime_error(name);
    }
    return widget;
  }
  void SetPath(const QString& path) { edit_->setText(path); }
  void ClickTest() { QTest::mouseClick(Find<QWidget>("Button2"), Qt::LeftButton); }
  void TestPath(const QString& path) {
    SetPath(path);
    ClickTest();
  }

  QTemporaryDir folder_;
  QTimer modalWatchdog_;
  QString unexpectedModal_;
  QString macros_;
  QString noMacros_;
  std::unique_ptr<TForm1> form_;
  QLineEdit* edit_ = nullptr;
  QLabel* noMacrosLabel_ = nullptr;
  QLabel* macrosLabel_ = nullptr;
};

// The application object set up as the program sets it up.
VCL_TEST_MAIN_SET_UP(Form1Test, ConfigureApplication)

#include "Form1Test.moc"
