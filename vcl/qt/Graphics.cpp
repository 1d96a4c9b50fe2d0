// Design colours and fonts onto Qt's palette and fonts.
#include "vcl/qt/Graphics.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

namespace vcl::qt {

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
  qtFont.setFamilies({QString::fromStdString(font.name)});
  qtFont.setPixelSize(pixelHeight);
  qtFont.setBold(false);
  qtFont.setItalic(false);
  // A bitmap font comes in a few sizes only, named by their cell height, which is up to two
  // pixels more than the character height. Where the named font lacks the size, the desktop's
  // sans-serif font keeps the text at its designed size.
  const int delivered = QFontInfo(qtFont).pixelSize();
  if (delivered < pixelHeight - 1 || delivered > pixelHeight + 2) {
    qtFont.setFamilies({});
    qtFont.setFamily(QStringLiteral("Sans Serif"));
    qtFont.setStyleHint(QFont::SansSerif);
  }
  widget.setFont(qtFont);

  QPalette palette = widget.palette();
  const QColor textColor = ResolveColor(font.color);
  palette.setColor(QPalette::WindowText, textColor);
  palette.setColor(QPalette::Text, textColor);
  widget.setPalette(palette);
}

void ApplyColor(QWidget& widget, TColor color) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Window, ResolveColor(color));
  widget.setPalette(palette);
  widget.setAutoFillBackground(true);
}

}  // namespace vcl::qt
