// Design colours and fonts onto Qt's palette and fonts.
#include "vcl/qt/Graphics.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

namespace vcl::qt {

bool IsDesignedDensity(qreal devicePixelRatio) { return qFuzzyCompare(devicePixelRatio, 1.0); }

QString ScalableFamily(const QString& designedFamily) {
  // MS Sans Serif is a Helvetica-like grotesque whose outline twin (Microsoft Sans Serif) is
  // not free; Liberation Sans is of that design, with widths within 6 % of the designed ones.
  if (designedFamily == QLatin1String("MS Sans Serif")) {
    return QStringLiteral("Liberation Sans");
  }
  return designedFamily;
}

QColor ResolveColor(TColor color) {
  const QPalette system = QGuiApplication::palette();
  switch (color) {
    case clBtnFace:
      return system.color(QPalette::Button);
    case clWindowText:
      return system.color(QPalette::WindowText);
    case clGreen:
      return {0, 128, 0};
    case clRed:
      return {255, 0, 0};
  }
  return system.color(QPalette::WindowText);
}

void ApplyFont(QWidget& widget, const TFont& font) {
  QFont qtFont = widget.font();
  const int pixelHeight = -font.height;
  const QString family = QString::fromStdString(font.name);
  qtFont.setPixelSize(pixelHeight);
  qtFont.setBold(false);
  qtFont.setItalic(false);
  if (IsDesignedDensity(widget.devicePixelRatioF())) {
    qtFont.setFamilies({family});
    // A bitmap font comes in a few sizes only, named by their cell height, which is up to two
    // pixels more than the character height. Where the named font lacks the size, the
    // desktop's sans-serif font keeps the text at its designed size.
    const int delivered = QFontInfo(qtFont).pixelSize();
    if (delivered < pixelHeight - 1 || delivered > pixelHeight + 2) {
      qtFont.setFamilies({});
      qtFont.setFamily(QStringLiteral("Sans Serif"));
      // Where fontconfig knows no sans-serif font, its "sans-serif" can be a monospace face
      // (Liberation Mono on a Debian with fonts-liberation2 alone): then the design's scalable
      // twin, a proportional font, is asked for by name.
      if (QFontInfo(qtFont).fixedPitch()) {
        qtFont.setFamilies({ScalableFamily(family)});
      }
    }
  } else {
    // A bitmap face would stay at its few pixel sizes while the window around it scales.
    qtFont.setFamilies({ScalableFamily(family)});
  }
  qtFont.setStyleHint(QFont::SansSerif);
  widget.setFont(qtFont);

  QPalette palette = widget.palette();
  const QColor textColor = ResolveColor(font.color);
  palette.setColor(QPalette::WindowText, textColor);
  palette.setColor(QPalette::Text, textColor);
  widget.setPalette(palette);
}

void KeepDefaultFontProportional() {
  QFont font = QGuiApplication::font();
  if (QFontInfo(font).fixedPitch()) {
    font.setFamilies({ScalableFamily(QStringLiteral("MS Sans Serif"))});
    QGuiApplication::setFont(font);
  }
}

void ApplyColor(QWidget& widget, TColor color) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Window, ResolveColor(color));
  widget.setPalette(palette);
  widget.setAutoFillBackground(true);
}

}  // namespace vcl::qt
