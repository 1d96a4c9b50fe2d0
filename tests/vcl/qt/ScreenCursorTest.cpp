// The application-wide cursor: set at once, and put back on every way out of a guard.
#include <QCursor>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <stdexcept>

#include "VclTestMain.h"
#include "vcl/TScreen.h"

namespace {

std::optional<Qt::CursorShape> OverrideShape() {
  const QCursor* cursor = QGuiApplication::overrideCursor();
  if (cursor == nullptr) {
    return std::nullopt;
  }
  return cursor->shape();
}

}  // namespace

class ScreenCursorTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void GuardRestoresOnEveryWayOut() {
    QCOMPARE(vcl::Screen().Cursor(), vcl::crDefault);
    try {
      const vcl::TCursorGuard hourGlass(vcl::crHourGlass);
      QCOMPARE(vcl::Screen().Cursor(), vcl::crHourGlass);
      QCOMPARE(OverrideShape(), std::optional(Qt::WaitCursor));
      throw std::runtime_error("failure inside");
    } catch (const std::runtime_error&) {
    }
    QCOMPARE(vcl::Screen().Cursor(), vcl::crDefault);
    QCOMPARE(OverrideShape(), std::nullopt);
  }

  void NestedGuardsPutBackTheCursorBefore() {
    {
      const vcl::TCursorGuard outer(vcl::crHourGlass);
      { const vcl::TCursorGuard inner(vcl::crHourGlass); }
      QCOMPARE(OverrideShape(), std::optional(Qt::WaitCursor));
      {
        const vcl::TCursorGuard inner(vcl::crDefault);
        QCOMPARE(OverrideShape(), std::nullopt);
      }
      QCOMPARE(OverrideShape(), std::optional(Qt::WaitCursor));
    }
    QCOMPARE(OverrideShape(), std::nullopt);
  }

  // The change reaches the window system before the caller blocks: pending events are handed
  // over inside SetCursor, so work queued before it already sees the hourglass.
  void ChangeIsHandedOverAtOnce() {
    std::optional<Qt::CursorShape> seen;
    QTimer::singleShot(0, [&] { seen = OverrideShape(); });
    {
      const vcl::TCursorGuard hourGlass(vcl::crHourGlass);
      QVERIFY(seen.has_value());
      QCOMPARE(*seen, Qt::WaitCursor);
    }
  }
};

VCL_TEST_MAIN(ScreenCursorTest)
#include "ScreenCursorTest.moc"
