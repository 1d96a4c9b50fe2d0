// What only the Qt implementation of the window has to show: the classic look in the pixels Qt
// draws (the group's caption on its frame, the verdict in the group's colour), and a file
// chosen in Qt's own file dialog by typing its name into the dialog's name field.
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "scan/Marker.h"
#include "tests/vcl/qt/VclTestMain.h"
#include "ui/Shell.h"
#include "ui/TForm1.h"
#include "vcl/qt/QtControl.h"

using vcl::qt::WidgetOf;

class Form1QtTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init() {
    QVERIFY(folder_.isValid());
    macros_ = folder_.filePath(QStringLiteral("makra.dwg"));
    noMacros_ = folder_.filePath(QStringLiteral("bez maker.DWG"));
    const QByteArray marker(reinterpret_cast<const char*>(VbaProjectMarker.data()),
                            static_cast<qsizetype>(VbaProjectMarker.size()));
    Write(macros_, "AC1018" + marker);
    Write(noMacros_, "AC1018" + marker.chopped(1));
    form_ = std::make_unique<TForm1>();
    WidgetOf(*form_).show();
    QVERIFY(QTest::qWaitForWindowActive(&WidgetOf(*form_)));
  }
  void cleanup() { form_.reset(); }

  // The classic look, measured in the drawn pixels: the group's caption sits on its frame's top
  // line, and the verdict fills its rectangle with exactly the colour of the group's inside.
  void GroupCaptionOnItsFrameAndVerdictInTheGroupsColour() {
    TestPath(macros_);
    QWidget* clientArea = &vcl::qt::ContainerOf(*form_);
    QWidget* group = &WidgetOf(*form_->GroupBox1);
    const QImage client = clientArea->grab().toImage();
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

    const QPoint label = WidgetOf(*form_->Label3).mapTo(clientArea, QPoint(0, 0));
    const QColor labelFill = client.pixelColor(label);  // a corner, where no letter reaches
    const QColor groupInside = client.pixelColor(group->x() + 12, label.y() + 4);
    QCOMPARE(labelFill, groupInside);
    QCOMPARE(groupInside, face);
  }

  // The way a user went: "procházet", the path typed without its extension into the dialog's
  // name field, where the focus is, and Enter. The existing drawing lands in the path field.
  void BrowseByTypingANameAndEnter() {
    const QString typed = noMacros_.chopped(4);  // "bez maker" without ".DWG"
    bool typedInNameField = false;
    bool dialogMonospace = true;
    // The user acts once the dialog is up and active; should it not come up so within 5 s,
    // whatever is modal is closed and the test fails instead of hanging.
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
      // Qt's own dialog draws in a proportional font, whatever fonts the system has.
      dialogMonospace = QFontInfo(dialog->font()).fixedPitch();
      QWidget* field = QApplication::focusWidget();
      typedInNameField = field != nullptr && field->objectName() == "fileNameEdit";
      QTest::keyClicks(field, typed);
      QTest::keyClick(field, Qt::Key_Return);
    });
    user.start();
    QTest::mouseClick(&WidgetOf(*form_->Button1), Qt::LeftButton);
    QVERIFY(typedInNameField);
    QVERIFY(!dialogMonospace);
    QCOMPARE(QString::fromStdString(form_->Edit1->Text()), noMacros_);
    QTest::mouseClick(&WidgetOf(*form_->Button2), Qt::LeftButton);
    QVERIFY(form_->Label2->Visible());
  }

 private:
  static void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
  }
  void TestPath(const QString& path) {
    form_->Edit1->SetText(path.toStdString());
    QTest::mouseClick(&WidgetOf(*form_->Button2), Qt::LeftButton);
  }

  QTemporaryDir folder_;
  QString macros_;
  QString noMacros_;
  std::unique_ptr<TForm1> form_;
};

// The application object set up as the program sets it up.
VCL_TEST_MAIN_SET_UP(Form1QtTest, ConfigureApplication)

#include "Form1QtTest.moc"
