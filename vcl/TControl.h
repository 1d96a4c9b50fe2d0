// What every visual component offers: its text, visibility, place and font, and the focus. Each
// platform keeps its native control behind TImpl.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "vcl/Graphics.h"
#include "vcl/TObject.h"

namespace vcl {

class TControl : public TObject {
 public:
  // The platform's side of the component: its native control.
  struct TImpl;

  ~TControl() override;

  // UTF-8: an edit field's text, or the caption of a label, button, group or window.
  [[nodiscard]] std::string Text() const;
  void SetText(std::string_view text);

  [[nodiscard]] bool Visible() const;
  void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }

  // The place in the parent's client area, in design pixels; the platform scales to the screen.
  [[nodiscard]] TBounds Bounds() const;
  void SetBounds(TBounds bounds);
  // A label resizes itself to its text in its new font.
  void SetFont(const TFont& font);

  [[nodiscard]] bool Focused() const;
  void SetFocus();

  [[nodiscard]] TImpl& Impl() const noexcept { return *impl_; }

 protected:
  explicit TControl(std::unique_ptr<TImpl> impl);

 private:
  std::unique_ptr<TImpl> impl_;
};

}  // namespace vcl
