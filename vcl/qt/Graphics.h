// Design colours and fonts resolved onto Qt's palette and fonts.
#pragma once

#include <QColor>

#include "vcl/Graphics.h"

class QWidget;

namespace vcl::qt {

// The colour that `color` stands for on this desktop.
QColor ResolveColor(TColor color);

// Gives `widget` the font's family and pixel size, and its text the font's colour. A family
// without that size gives way to the desktop's sans-serif font at that size.
void ApplyFont(QWidget& widget, const TFont& font);

// Fills the background of `widget` with `color`.
void ApplyColor(QWidget& widget, TColor color);

}  // namespace vcl::qt
