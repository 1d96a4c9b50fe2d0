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

namespace {

struct SeenBox {
  QString caption;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;
  Qt::WindowModality modality = Qt::NonModal;
  Qt::WindowFlags flags;
};

SeenBox Describe(const QMessageBox& box) {
  SeenBox seen{box.windowTitle(),    box.text(),       box.icon(), {},
               box.windowModality(), box.windowFlags()};
  for (QAbstractButton* button : box.buttons()) {
    seen.buttons << button->text();
  }
  return seen;
}

}  // namespace

class DispatchTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init() {
    form_ = std::make_unique<vcl::TForm>();
    button_ = new vcl::TButton(form_->ClientArea());
    button_->setGeometry(10, 10, 75, 25);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  }
  void cleanup() {
    vcl::TErrorBox::SetNextAnswer(nullptr);
    form_.reset();
  }

  void FailureShowsErrorBoxAndLoopGoesOn_data() {
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("text");
    QTest::newRow("std::exception") << 0 << "File not found";
    QTest::newRow("anything else") << 1 << "Unknown exception";
  }
  void FailureShowsErrorBoxAndLoopGoesOn() {
    QFETCH(int, failure);
    QFETCH(QString, text);
    int calls = 0;
    button_->OnClick = [&](vcl::TObject* sender) {
      ++calls;
      QCOMPARE(sender, button_);
      if (failure == 0) {
        throw std::runtime_error("File not found");
      }
      throw 42;
    };
    std::optional<SeenBox> seen;
    vcl::TErrorBox::SetNextAnswer([&](QMessageBox& box) {
      seen = Describe(box);
      return QMessageBox::Ok;
    });
    QTest::mouseClick(button_, Qt::LeftButton);
    QCOMPARE(calls, 1);
    QVERIFY(seen.has_value());
    QCOMPARE(seen->text, text);
    QCOMPARE(seen->caption, vcl::Application().Title());
    QCOMPARE(seen->caption, vcl::ProgramTitle(QCoreApplication::applicationFilePath()));
    QCOMPARE(seen->icon, QMessageBox::Critical);
    QCOMPARE(seen->buttons.size(), 1);
    QCOMPARE(seen->modality, Qt::ApplicationModal);
    // The frame as the flags ask the window manager for it: no minimise or maximise box.
    QVERIFY(seen->flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(!seen->flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!seen->flags.testFlag(Qt::WindowMaximizeButtonHint));

    // The event is over: the next click runs the handler again.
    vcl::TErrorBox::SetNextAnswer([](QMessageBox&) { return QMessageBox::Ok; });
    QTest::mouseClick(button_, Qt::LeftButton);
    QCOMPARE(calls, 2);
  }

  void MessageRuleShapesTheText() {
    vcl::Application().SetMessageRule(
        [](std::string_view message) { return std::string("<").append(message).append(">"); });
    button_->OnClick = [](vcl::TObject*) { throw std::runtime_error("I/O error 32"); };
    QString text;
    vcl::TErrorBox::SetNextAnswer([&](QMessageBox& box) {
      text = box.text();
      return QMessageBox::Ok;
    });
    QTest::mouseClick(button_, Qt::LeftButton);
    vcl::Application().SetMessageRule(nullptr);
    QCOMPARE(text, QStringLiteral("<I/O error 32>"));
  }

  // Without the seam the real modal box comes up; closing it returns to the window.
  void RealBoxIsModalAndClosesWithOk() {
    button_->OnClick = [](vcl::TObject*) { throw std::runtime_error("Disk full"); };
    std::optional<SeenBox> seen;
    QPointer<QWidget> modalSeen;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) {
        return;
      }
      modalSeen = box;
      seen = Describe(*box);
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
    QTest::mouseClick(button_, Qt::LeftButton);
    QVERIFY(seen.has_value());
    QCOMPARE(seen->text, QStringLiteral("Disk full"));
    QCOMPARE(seen->icon, QMessageBox::Critical);
    QCOMPARE(seen->buttons.size(), 1);
    QVERIFY(modalSeen.isNull());  // the box is gone once the event is over
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
  }

  void UnassignedEventDoesNothing() {
    bool boxShown = false;
    vcl::TErrorBox::SetNextAnswer([&](QMessageBox&) {
      boxShown = true;
      return QMessageBox::Ok;
    });
    QTest::mouseClick(button_, Qt::LeftButton);
    QVERIFY(!boxShown);
  }

 private:
  std::unique_ptr<vcl::TForm> form_;
  vcl::TButton* button_ = nullptr;
};

VCL_TEST_MAIN(DispatchTest)
#include "DispatchTest.moc"
