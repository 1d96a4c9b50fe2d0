// A top-level window whose controls sit at fixed places in its client area. It owns its
// components. Resizing moves and stretches nothing; when the client area gets smaller than the
// controls need, it scrolls.
#pragma once

#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "vcl/Graphics.h"
#include "vcl/TControl.h"

namespace vcl {

class TForm : public TControl {
 public:
  TForm();
  ~TForm() override;

  // The designed place of the outer frame's top left corner and the client area's size.
  void SetDesignedPlacement(TBounds placement);
  void SetColor(TColor color);

  // Takes a component created on this form; the form destroys it before itself.
  void Own(std::unique_ptr<TObject> component) { components_.push_back(std::move(component)); }
  // The component named `name`, or nullptr.
  [[nodiscard]] TObject* FindComponent(std::string_view name) const;

  // Tab and Shift+Tab move through `order` and wrap around; the first has the focus when the
  // window is first shown.
  void SetTabOrder(std::span<TControl* const> order);
  // Makes the client area scroll once it is smaller than the controls' extent.
  void FitScrollExtentToControls();

  // Closes the window; closing the main window ends the program.
  void Close();

  // Called when the window first becomes the application's active form: while it is first
  // shown, before its first paint. Dialogs and boxes closing over it do not raise it again.
  TNotifyEvent OnActivate;

 protected:
  // Destroys the components before the window; the platform's destructor calls it first.
  void DestroyComponents() noexcept;

 private:
  std::vector<std::unique_ptr<TObject>> components_;
};

}  // namespace vcl
