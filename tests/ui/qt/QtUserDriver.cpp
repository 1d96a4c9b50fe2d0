// The user's hands and eyes on Qt's offscreen platform: Qt Test's mouse and key events on the
// real widgets, and what they show read from the widgets and their rendered pixels.
#include <QApplication>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "UserDriver.h"
#include "vcl/qt/Graphics.h"
#include "vcl/qt/QtControl.h"
#include "vcl/qt/QtForm.h"

namespace {

using vcl::qt::WidgetOf;

// Qt keeps a stack of override cursors for the whole application; this looks at the topmost one,
// which is null when none is set.
bool OverrideIsHourglass() {
  const QCursor* cursor = QGuiApplication::overrideCursor();
  return cursor != nullptr && cursor->shape() == Qt::WaitCursor;
}

Rgb ToRgb(const QColor& color) { return {color.red(), color.green(), color.blue()}; }

// The watchdog fires only while events are processed, but a modal box runs its own event loop, so
// it is found there too. Everything runs on the GUI thread, so unexpected_ needs no lock.
class QtUserDriver : public UserDriver {
 public:
  QtUserDriver() {
    // A box or dialog that no check expected would block the test: close it and say so.
    watchdog_.setInterval(200);
    QObject::connect(&watchdog_, &QTimer::timeout, [this] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        // Appended rather than assigned, so several boxes closed between two UnexpectedModal calls
        // are all reported. A dialog without a "text" property adds just its title and the colon.
        unexpected_ +=
            (modal->windowTitle() + QLatin1String(": ") + modal->property("text").toString())
                .toStdString();
        modal->close();
      }
    });
    watchdog_.start();
  }

  void ShowForm(vcl::TForm& form) override {
    QWidget& window = WidgetOf(form);
    window.show();
    if (!QTest::qWaitForWindowActive(&window)) {
      throw std::runtime_error("the window did not become active");
    }
  }
  bool OnScreen(vcl::TForm& form) override { return WidgetOf(form).isVisible(); }

  void Click(vcl::TControl& control) override {
    QTest::mouseClick(&WidgetOf(control), Qt::LeftButton);
  }
  // Key events that carry each character, as a keyboard sends them; QTest::keyClicks cannot
  // send characters outside Latin-1's key codes.
  void Type(std::string_view text) override {
    // The focus is looked up again for each character, so if a handler moves it midway, the rest
    // goes to the new control. Some widget must have the focus.
    for (const QChar character : vcl::qt::ToQString(text)) {
      QWidget* focused = QApplication::focusWidget();
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(character));
      QApplication::sendEvent(focused, &press);
      QApplication::sendEvent(focused, &release);
    }
  }
  void Press(Key key) override {
    // A key without a row here sends nothing, so a new Key value needs its row too.
    static constexpr std::pair<Key, Qt::Key> Keys[] = {
        {Key::Tab, Qt::Key_Tab},      {Key::BackTab, Qt::Key_Backtab},
        {Key::Enter, Qt::Key_Return}, {Key::Escape, Qt::Key_Escape},
        {Key::Space, Qt::Key_Space},  {Key::End, Qt::Key_End},
    };
    for (const auto& [ours, qts] : Keys) {
      if (ours == key) {
        QTest::keyClick(QApplication::focusWidget(), qts);
      }
    }
  }
  std::string SelectedText(vcl::TControl& edit) override {
    // The cast is unchecked: the control's widget must be a QLineEdit.
    return static_cast<QLineEdit&>(WidgetOf(edit)).selectedText().toStdString();
  }

  // Closing goes through the native window, not the widget. That window exists only once the form
  // has been shown.
  void CloseByWindowSystem(vcl::TForm& form) override { WidgetOf(form).windowHandle()->close(); }
  void MinimizeAndRestore(vcl::TForm& form) override {
    WidgetOf(form).showMinimized();
    WidgetOf(form).showNormal();
    Settle(form);
  }
  void HideAndShow(vcl::TForm& form) override {
    WidgetOf(form).hide();
    WidgetOf(form).show();
    Settle(form);
  }
  void SwitchAwayAndBack(vcl::TForm& form) override {
    // Only the events are delivered; Qt's own record of the active window and the focus stays as
    // it was.
    QEvent deactivate(QEvent::WindowDeactivate);
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&WidgetOf(form), &deactivate);
    QApplication::sendEvent(&WidgetOf(form), &activate);
  }
  void ResizeClient(vcl::TForm& form, int width, int height) override {
    WidgetOf(form).resize(width, height);
    // Waits at most 50 times 100 ms, about 5 s, then returns without an error, so a size that was
    // refused shows up in the caller's own checks.
    for (int wait = 0; wait < 50 && WidgetOf(form).size() != QSize(width, height); ++wait) {
      QTest::qWait(100);
    }
    QCoreApplication::processEvents();
  }
  std::pair<bool, bool> ScrollBarsShown(vcl::TForm& form) override {
    QScrollArea* area = static_cast<vcl::qt::QtFormWindow&>(WidgetOf(form)).Scroller();
    // Pending layout events can still show or hide the bars, so they are handled before the bars
    // are read.
    QCoreApplication::processEvents();
    return {area->horizontalScrollBar()->isVisible(), area->verticalScrollBar()->isVisible()};
  }
  bool HasMinimizeAndMaximizeBoxes(vcl::TForm& form) override {
    const Qt::WindowFlags flags = WidgetOf(form).windowFlags();
    return (flags & Qt::WindowMinimizeButtonHint) && (flags & Qt::WindowMaximizeButtonHint);
  }

  SeenFont FontOf(vcl::TControl& control) override {
    // QFontInfo describes the font Qt matched, which can differ from the one the widget asked for.
    const QFontInfo info(WidgetOf(control).font());
    return {info.family().toStdString(), info.pixelSize()};
  }
  Rgb SystemColor(vcl::TColor color) override { return ToRgb(vcl::qt::ResolveColor(color)); }
  int CountPixels(vcl::TControl& control, Rgb color) override {
    const QImage image = WidgetOf(control).grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        // Only exact matches count, so the blended edge pixels of smoothed letters are left out.
        count += ToRgb(image.pixelColor(x, y)) == color ? 1 : 0;
      }
    }
    return count;
  }
  Rgb PixelAt(vcl::TControl& control, int x, int y) override {
    // A window's pixels are those of its client area.
    return ToRgb(vcl::qt::ContainerOf(control).grab().toImage().pixelColor(x, y));
  }

  bool HourglassShown() override { return OverrideIsHourglass(); }
  std::optional<bool> HourglassSeenByEventsDuring(const std::function<void()>& action) override {
    std::optional<bool> seen;
    // The zero timer fires the first time events are handled. If the action handles none, it is
    // still pending when the action returns and the result is false.
    QTimer::singleShot(0, [&] { seen = OverrideIsHourglass(); });
    action();
    // A timer that did not run while the action ran is no sighting.
    const std::optional<bool> during = seen;
    // Lets a timer still pending fire while seen, which it holds by reference, is alive. The copy
    // above is taken first so that this late firing does not count.
    QCoreApplication::processEvents();
    return during.value_or(false);
  }

  // Reading also empties the record, so each box is reported once.
  std::string UnexpectedModal() override { return std::exchange(unexpected_, {}); }

 private:
  static void Settle(vcl::TForm& form) {
    (void)QTest::qWaitForWindowExposed(&WidgetOf(form));
    QCoreApplication::processEvents();
  }

  QTimer watchdog_;
  std::string unexpected_;
};

}  // namespace

std::unique_ptr<UserDriver> MakeUserDriver() { return std::make_unique<QtUserDriver>(); }
