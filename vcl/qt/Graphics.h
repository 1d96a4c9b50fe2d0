// Design colours and fonts resolved onto Qt's palette and fonts.
#pragma once

#include <QColor>
#include <QString>
#include <QtGlobal>

#include "vcl/Graphics.h"

class QWidget;

namespace vcl::qt {

// True at the density the design is drawn for, 96 pixels per inch: one device pixel for each
// of the design's pixels.
bool IsDesignedDensity(qreal devicePixelRatio);

// The scalable font of the same design as `designedFamily`, for the screens where a bitmap
// font cannot follow the window's scale; a family that scales already is its own.
QString ScalableFamily(const QString& designedFamily);

// The colour that `color` stands for on this desktop.
QColor ResolveColor(TColor color);

// Gives `widget` the font's pixel size, and its text the font's colour. At the designed density
// the family is the design's, and a family without that size gives way to the desktop's
// sans-serif font at that size (or, where that is a monospace face, to the design's scalable
// twin); at any other density it is the design's scalable twin, so that
// every text scales with the window.
void ApplyFont(QWidget& widget, const TFont& font);

// Qt's default font, which its own dialogs and boxes use, is fontconfig's "Sans Serif" on a
// desktop without a theme; where no sans-serif font is installed that is a monospace face, and
// then the default becomes the design's proportional twin, asked for by name.
void KeepDefaultFontProportional();

// Fills the background of `widget` with `color`.
void ApplyColor(QWidget& widget, TColor color);

}  // namespace vcl::qt
