// The Win32 side of a component: its native window, its design values and the form's state.
// For the Win32 implementation and its tests only.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "vcl/Graphics.h"
#include "vcl/TControl.h"
#include "vcl/win32/Handles.h"

namespace vcl {

class TForm;

namespace win32 {

enum class TKind { Form, Label, Edit, Button, GroupBox };

// What only a form has: its client panel, scrolling, screen density and focus memory.
struct TFormState {
  TWindow client;  // the panel that holds the controls; scrolled inside the frame
  UINT dpi = USER_DEFAULT_SCREEN_DPI;
  TBounds placement{};  // as designed: frame left and top, client width and height
  TColor color = clBtnFace;
  TBrushHandle brush;         // the background, for the controls' colour messages
  SIZE extent{};              // the controls' extent in design pixels
  POINT scroll{};             // how far the panel is scrolled, in screen pixels
  HWND savedFocus = nullptr;  // the control that had the focus when the window was deactivated
  bool shown = false;         // the first show has happened
};

}  // namespace win32

struct TControl::TImpl {
  TImpl(win32::TKind ofKind, TImpl* parentImpl) : kind(ofKind), parent(parentImpl) {}
  TImpl(const TImpl&) = delete;
  TImpl& operator=(const TImpl&) = delete;
  ~TImpl();

  // The form this component sits on (itself for a form).
  [[nodiscard]] TImpl& Root() noexcept;
  [[nodiscard]] UINT Dpi() noexcept { return Root().form->dpi; }
  // Design pixels at 96 per inch onto this screen's pixels, and back.
  [[nodiscard]] int Scale(int designPixels) noexcept;
  [[nodiscard]] int Unscale(int screenPixels) noexcept;
  // The font the control draws with: its own, else its parent's.
  [[nodiscard]] HFONT EffectiveFont() noexcept;
  [[nodiscard]] TColor EffectiveTextColor() noexcept;
  // Where children are created: a form's panel, or the window itself.
  [[nodiscard]] HWND Container() const noexcept { return form ? form->client.Get() : window.Get(); }

  // Places the window at its design bounds on this screen.
  void ApplyBounds();
  // Makes the font handle for the design font at this screen's density.
  void ApplyFont();
  // A label takes the size of its text in its font.
  void FitLabelToText();

  win32::TKind kind;
  TImpl* parent;
  TControl* control = nullptr;  // the component shown, for its events
  TBounds design{};
  std::optional<TFont> font;  // none: the parent's
  win32::TFontHandle fontHandle;
  std::wstring reportedText;                // an edit's text when it last reported a change
  std::unique_ptr<win32::TFormState> form;  // only for a form
  // Last, so destroyed first: while the window goes, its font, brush and state are still there.
  win32::TWindow window;
};

namespace win32 {

// The component's native window.
inline HWND WindowOf(const TControl& control) { return control.Impl().window.Get(); }
// The text of a window or control, UTF-16 as the system keeps it.
std::wstring WindowText(HWND window);

// The component behind one of our native windows, or nullptr.
TControl::TImpl* ImplOf(HWND window) noexcept;

// Creates a child control of `parent` of the system class `className`.
std::unique_ptr<TControl::TImpl> CreateChild(TKind kind, TControl& parent, const wchar_t* className,
                                             DWORD style, DWORD extendedStyle = 0);

// The colour `color` stands for on this system.
COLORREF ResolveColor(TColor color) noexcept;

// Every component of `form` laid out again at the form's present density.
void RelayoutForm(TForm& form);

}  // namespace win32

}  // namespace vcl
