// How a user's hands and eyes reach the window on the platform under test: the mouse and the
// keyboard go through the platform's own input path, and what is seen is read from the native
// controls or their pixels. One implementation per vcl implementation.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "vcl/Graphics.h"
#include "vcl/TControl.h"
#include "vcl/TForm.h"

struct Rgb {
  int red;
  int green;
  int blue;

  friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct SeenFont {
  std::string family;  // as the platform delivered it
  int pixelHeight;     // the character height in pixels
};

class UserDriver {
 public:
  enum class Key { Tab, BackTab, Enter, Escape, Space, End };

  virtual ~UserDriver() = default;

  // Shows the form as the application does, and waits until it is on the screen and active.
  virtual void ShowForm(vcl::TForm& form) = 0;
  // Whether the form's window is on the screen (not closed or hidden).
  virtual bool OnScreen(vcl::TForm& form) = 0;

  // The left mouse button pressed and released over the middle of `control`.
  virtual void Click(vcl::TControl& control) = 0;
  // UTF-8 text typed into the control that has the focus, character by character.
  virtual void Type(std::string_view text) = 0;
  // A key pressed and released while the focus is where it is.
  virtual void Press(Key key) = 0;
  // The text selected in an edit field.
  virtual std::string SelectedText(vcl::TControl& edit) = 0;

  // The window system's ways of acting on the whole window.
  virtual void CloseByWindowSystem(vcl::TForm& form) = 0;
  virtual void MinimizeAndRestore(vcl::TForm& form) = 0;
  virtual void HideAndShow(vcl::TForm& form) = 0;
  virtual void SwitchAwayAndBack(vcl::TForm& form) = 0;
  // Gives the client area this size, as dragging the frame would.
  virtual void ResizeClient(vcl::TForm& form, int width, int height) = 0;
  // Whether the horizontal and the vertical scroll bar show.
  virtual std::pair<bool, bool> ScrollBarsShown(vcl::TForm& form) = 0;
  // Whether the window's frame offers the minimise and the maximise box.
  virtual bool HasMinimizeAndMaximizeBoxes(vcl::TForm& form) = 0;

  virtual SeenFont FontOf(vcl::TControl& control) = 0;
  // The colour `color` stands for on this desktop.
  virtual Rgb SystemColor(vcl::TColor color) = 0;
  // How many pixels of `color` the control shows on the screen now.
  virtual int CountPixels(vcl::TControl& control, Rgb color) = 0;
  // The colour of the pixel at x, y of the control's client area.
  virtual Rgb PixelAt(vcl::TControl& control, int x, int y) = 0;

  // Whether the application shows the hourglass now.
  virtual bool HourglassShown() = 0;
  // Runs `action` and tells whether events that the platform handles while `action` runs saw
  // the hourglass; nothing where setting the cursor hands no events over (it shows at once).
  virtual std::optional<bool> HourglassSeenByEventsDuring(const std::function<void()>& action) = 0;

  // A modal box or dialog that no test expected, closed so that it cannot block; empty if none.
  virtual std::string UnexpectedModal() = 0;
};

std::unique_ptr<UserDriver> MakeUserDriver();
