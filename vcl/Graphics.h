// Colours and fonts as the window's design names them, resolved onto Qt's palette and fonts.
#pragma once

#include <QColor>
#include <QString>

class QWidget;

namespace vcl {

// A design colour. The system colours follow the desktop's palette; the others are fixed.
enum TColor {
  clBtnFace,     // the face of a push button
  clWindowText,  // text on a window's background
  clGreen,       // red 0, green 128, blue 0
  clRed,         // red 255, green 0, blue 0
};

// The colour that `color` stands for on this desktop.
QColor ResolveColor(TColor color);

// A font as designed: a family by name, its character height in pixels and its colour.
struct TFont {
  QString name;
  int pixelHeight;
  TColor color;
};

// Gives `widget` the font's family and pixel size, and its text the font's colour. A family
// without that size gives way to the desktop's sans-serif font at that size.
void ApplyFont(QWidget& widget, const TFont& font);

// Fills the background of `widget` with `color`.
void ApplyColor(QWidget& widget, TColor color);

}  // namespace vcl
