// The window's texts at the screen's density, measured in the pixels the window draws: at the
// designed 96 pixels per inch the designed font; at a scale of 1.5 or 2 (QT_SCALE_FACTOR) every
// text as many times higher, in a font that scales.
#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QTest>

#include "tests/vcl/VclTestMain.h"
#include "ui/Shell.h"
#include "ui/TForm1.h"

namespace {

// The number of pixel rows of `widget`, as drawn on this screen, that hold any of its text's ink:
// pixels much darker or more coloured than the background at the widget's top left corner.
int InkRows(QWidget& widget) {
  const QImage image = widget.grab().toImage();
  const QColor background = image.pixelColor(0, 0);
  int first = -1;
  int last = -1;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      const int distance = std::abs(pixel.red() - background.red()) +
                           std::abs(pixel.green() - background.green()) +
                           std::abs(pixel.blue() - background.blue());
      if (distance > 200) {
        first = first < 0 ? y : first;
        last = y;
        break;
      }
    }
  }
  return first < 0 ? 0 : last - first + 1;
}

}  // namespace

class Form1DensityTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init() {
    form_ = std::make_unique<TForm1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  }
  void cleanup() { form_.reset(); }

  // Each text's ink is measured on a label of its own font: the path's caption in the window's
  // font, which the buttons, the edit and the group's caption share (height 11; "j" and "é" span
  // the whole character height), and the red verdict (height 16).
  void TextsScaleWithTheWindow_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("designedHeight");
    QTest::newRow("Label1") << "Label1" << 11;
    QTest::newRow("Label3") << "Label3" << 16;
  }
  void TextsScaleWithTheWindow() {
    QFETCH(QString, name);
    QFETCH(int, designedHeight);
    auto* label = form_->findChild<QLabel*>(name);
    QVERIFY(label != nullptr);
    label->show();
    const qreal scale = label->devicePixelRatioF();
    const int ink = InkRows(*label);
    // The ink of a line of text is about its character height, give or take two pixels.
    const qreal expected = scale * designedHeight;
    QVERIFY2(ink >= expected - 2 * scale && ink <= expected + 2 * scale,
             qPrintable(QStringLiteral("%1 rows of ink at scale %2").arg(ink).arg(scale)));

    const QString family = QFontInfo(label->font()).family();
    if (scale == 1.0 && designedHeight == 11) {
      QCOMPARE(family, QStringLiteral("MS Sans Serif"));  // the designed look, unchanged
    } else if (scale != 1.0) {
      QCOMPARE(family, QStringLiteral("Liberation Sans"));
    }
  }

 private:
  std::unique_ptr<TForm1> form_;
};

// The application object set up as the program sets it up.
VCL_TEST_MAIN_SET_UP(Form1DensityTest, ConfigureApplication)

#include "Form1DensityTest.moc"
