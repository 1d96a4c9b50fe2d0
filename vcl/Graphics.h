// Colours and fonts as the window's design names them, resolved onto Qt's palette and fonts.
#pragma once

#include <QColor>
#include <QString>
#include <QtGlobal>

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

// True at the density the design is drawn for, 96 pixels per inch: one device pixel for each
// of the design's pixels.
bool IsDesignedDensity(qreal devicePixelRatio);

// The scalable font of the same design as `designedFamily`, for the screens where a bitmap
// font cannot follow the window's scale; a family that scales already is its own.
QString ScalableFamily(const QString& designedFamily);

// Gives `widget` the font's pixel size, and its text the font's colour. At the designed density
// the family is the design's, and a family without that size gives way to the desktop's
// sans-serif font at that size; at any other density it is the design's scalable twin, so that
// every text scales with the window.
void ApplyFont(QWidget& widget, const TFont& font);

// Fills the background of `widget` with `color`.
void ApplyColor(QWidget& widget, TColor color);

}  // namespace vcl
