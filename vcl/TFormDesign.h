// A window's design as data: its components with their properties and the names of their
// handlers, and the builder that creates them on a form.
#pragma once

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "vcl/Graphics.h"
#include "vcl/TForm.h"
#include "vcl/TObject.h"

namespace vcl {

enum class TComponentKind { Label, Edit, Button, GroupBox };

inline constexpr int NoTabStop = -1;

template <class Form>
using THandler = void (Form::*)(TObject* sender);

// One visual component. The event is OnClick for a button and OnChange for an edit field.
template <class Form>
struct TControlDesign {
  TComponentKind kind;
  const char* name;
  const char* parent;  // nullptr: the form itself
  TBounds bounds;      // a label's width and height follow from its text
  const char* text;
  int tabOrder = NoTabStop;
  THandler<Form> event = nullptr;
  std::optional<TFont> font = std::nullopt;  // none: the form's font
  bool centredInParent = false;              // a label's left follows from its width
};

struct TOpenDialogDesign {
  const char* name;
  const char* title;
  const char* filter;
  const char* defaultExt;
  unsigned options;
};

template <class Form>
struct TFormDesign {
  const char* name;
  const char* caption;
  TBounds placement;  // left and top of the outer frame; width and height of the client area
  TColor color;
  TFont font;
  THandler<Form> onActivate;
  std::span<const TControlDesign<Form>> controls;
  std::span<const TOpenDialogDesign> dialogs;
};

namespace detail {

struct TBuiltControl {
  TComponentKind kind;
  const char* name;
  const char* parent;
  TBounds bounds;
  const char* text;
  int tabOrder;
  TNotifyEvent event;
  const TFont* font;  // nullptr: the form's font
  bool centredInParent;
};

void CreateControls(TForm& form, std::span<const TBuiltControl> controls);
void CreateDialogs(TForm& form, std::span<const TOpenDialogDesign> dialogs);
void ApplyFormProperties(TForm& form, const char* name, const char* caption, TBounds placement,
                         TColor color, const TFont& font);
// The component named `name` of `owner`; a design without it is a programming error.
TObject& FindNamed(const TForm& owner, const char* name);

}  // namespace detail

// Creates the components of `design` on `form`, owned by it, and binds their events to the
// form's handlers. The form's members are then found by name (FindComponent).
template <class Form>
void CreateComponents(Form& form, const TFormDesign<Form>& design) {
  const auto bind = [&form](THandler<Form> handler) -> TNotifyEvent {
    if (handler == nullptr) {
      return nullptr;
    }
    return [&form, handler](TObject* sender) { (form.*handler)(sender); };
  };
  detail::ApplyFormProperties(form, design.name, design.caption, design.placement, design.color,
                              design.font);
  form.OnActivate = bind(design.onActivate);
  std::vector<detail::TBuiltControl> controls;
  controls.reserve(design.controls.size());
  for (const TControlDesign<Form>& control : design.controls) {
    controls.push_back({control.kind, control.name, control.parent, control.bounds, control.text,
                        control.tabOrder, bind(control.event),
                        control.font ? &*control.font : nullptr, control.centredInParent});
  }
  detail::CreateControls(form, controls);
  detail::CreateDialogs(form, design.dialogs);
}

// The component named `name` of `owner`, of its kind; a design without it is a programming error.
template <class Component>
Component* FindComponent(const TForm& owner, const char* name) {
  auto* component = dynamic_cast<Component*>(&detail::FindNamed(owner, name));
  if (component == nullptr) {
    throw std::logic_error(std::string("The design's component is of another kind: ") + name);
  }
  return component;
}

}  // namespace vcl
