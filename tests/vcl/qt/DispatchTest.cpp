// A failure that leaves a handler reaches the error box, and the message loop goes on.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <stdexcept>

#include "VclTestMain.h"
#include "vcl/ProgramTitle.h"
#include "vcl/TButton.h"
#include "vcl/TErrorBox.h"
#include "vcl/TForm.h"
#include "vcl/qt/QtControl.h"
#include "vcl/qt/QtDialogs.h"

using vcl::TErrorBoxShown;

class DispatchTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init() {
    form_ = std::make_unique<vcl::TForm>();
    auto button = std::make_unique<vcl::TButton>(*form_);
    button_ = button.get();
    form_->Own(std::move(button));
    button_->SetBounds({10, 10, 75, 25});
    vcl::qt::WidgetOf(*form_).show();
    QVERIFY(QTest::qWaitForWindowExposed(&vcl::qt::WidgetOf(*form_)));
  }
  void cleanup() {
    vcl::TErrorBox::SetNextAnswer(nullptr);
    form_.reset();
  }

  void FailureShowsErrorBoxAndLoopGoesOn_data() {
    QTest::addColumn<int>("failure");
    QTest::addColumn<std::string>("text");
    QTest::newRow("std::exception") << 0 << std::string("File not found");
    QTest::newRow("anything else") << 1 << std::string("Unknown exception");
  }
  void FailureShowsErrorBoxAndLoopGoesOn() {
    QFETCH(int, failure);
    QFETCH(std::string, text);
    int calls = 0;
    button_->OnClick = [&](vcl::TObject* sender) {
      ++calls;
      QCOMPARE(sender, static_cast<vcl::TObject*>(button_));
      if (failure == 0) {
        throw std::runtime_error("File not found");
      }
      throw 42;
    };
    std::optional<TErrorBoxShown> seen;
    vcl::TErrorBox::SetNextAnswer([&](const TErrorBoxShown& box) { seen = box; });
    ClickButton();
    QCOMPARE(calls, 1);
    QVERIFY(seen.has_value());
    QCOMPARE(seen->text, text);
    QCOMPARE(seen->caption, vcl::Application().Title());
    QCOMPARE(seen->caption,
             vcl::ProgramTitle(QCoreApplication::applicationFilePath().toStdString()));
    QVERIFY(seen->stopIcon);
    QCOMPARE(seen->buttonCount, 1);
    QVERIFY(seen->applicationModal);
    // The frame as the flags ask the window manager for it: no minimise or maximise box.
    const Qt::WindowFlags flags =
        vcl::qt::CreateErrorBox(nullptr, QString(), QString())->windowFlags();
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

    // The event is over: the next click runs the handler again.
    vcl::TErrorBox::SetNextAnswer([](const TErrorBoxShown&) {});
    ClickButton();
    QCOMPARE(calls, 2);
  }

  void MessageRuleShapesTheText() {
    vcl::Application().SetMessageRule(
        [](std::string_view message) { return std::string("<").append(message).append(">"); });
    button_->OnClick = [](vcl::TObject*) { throw std::runtime_error("I/O error 32"); };
    std::string text;
    vcl::TErrorBox::SetNextAnswer([&](const TErrorBoxShown& box) { text = box.text; });
    ClickButton();
    vcl::Application().SetMessageRule(nullptr);
    QCOMPARE(text, std::string("<I/O error 32>"));
  }

  // Without the seam the real modal box comes up; closing it returns to the window.
  void RealBoxIsModalAndClosesWithOk() {
    button_->OnClick = [](vcl::TObject*) { throw std::runtime_error("Disk full"); };
    std::optional<TErrorBoxShown> seen;
    QPointer<QWidget> modalSeen;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) {
        return;
      }
      modalSeen = box;
      seen = vcl::qt::Describe(*box);
      box->button(QMessageBox::Ok)->click();
    });
    // Should the box not be found above, this closes whatever is modal so the test cannot hang.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, [] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->close();
      }
    });
    watchdog.start(5000);
    ClickButton();
    QVERIFY(seen.has_value());
    QCOMPARE(seen->text, std::string("Disk full"));
    QVERIFY(seen->stopIcon);
    QCOMPARE(seen->buttonCount, 1);
    QVERIFY(modalSeen.isNull());  // the box is gone once the event is over
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
  }

  void UnassignedEventDoesNothing() {
    bool boxShown = false;
    vcl::TErrorBox::SetNextAnswer([&](const TErrorBoxShown&) { boxShown = true; });
    ClickButton();
    QVERIFY(!boxShown);
  }

 private:
  void ClickButton() { QTest::mouseClick(&vcl::qt::WidgetOf(*button_), Qt::LeftButton); }

  std::unique_ptr<vcl::TForm> form_;
  vcl::TButton* button_ = nullptr;
};

VCL_TEST_MAIN(DispatchTest)
#include "DispatchTest.moc"
