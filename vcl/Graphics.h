// Colours, fonts and rectangles as the window's design names them.
#pragma once

#include <string>

namespace vcl {

// A design colour. The system colours follow the desktop; the others are fixed.
enum TColor {
  clBtnFace,     // the face of a push button
  clWindowText,  // text on a window's background
  clGreen,       // red 0, green 128, blue 0
  clRed,         // red 255, green 0, blue 0
};

// A font as designed: a family by name, a height and a colour. A negative height is the
// character height in pixels at 96 pixels per inch (-11: 11 pixels), as the system fonts count.
struct TFont {
  std::string name;
  int height;
  TColor color;
};

// A rectangle in pixels at 96 pixels per inch, relative to the parent's client area.
struct TBounds {
  int left;
  int top;
  int width;
  int height;

  friend bool operator==(const TBounds&, const TBounds&) = default;
};

}  // namespace vcl
