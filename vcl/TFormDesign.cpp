// The builder of designed forms.
#include "vcl/TFormDesign.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "vcl/TButton.h"
#include "vcl/TEdit.h"
#include "vcl/TGroupBox.h"
#include "vcl/TLabel.h"
#include "vcl/TOpenDialog.h"

namespace vcl::detail {

namespace {

std::unique_ptr<TControl> CreateControl(const TBuiltControl& control, TControl& parent) {
  switch (control.kind) {
    case TComponentKind::Label:
      return std::make_unique<TLabel>(parent);
    case TComponentKind::Edit: {
      auto edit = std::make_unique<TEdit>(parent);
      edit->SetText(control.text);
      edit->OnChange = control.event;
      return edit;
    }
    case TComponentKind::Button: {
      auto button = std::make_unique<TButton>(parent);
      button->SetText(control.text);
      button->OnClick = control.event;
      return button;
    }
    case TComponentKind::GroupBox: {
      auto group = std::make_unique<TGroupBox>(parent);
      group->SetText(control.text);
      return group;
    }
  }
  throw std::logic_error("Unknown component kind");
}

void PlaceLabel(TControl& label, const TControl& parent, const TBuiltControl& control) {
  // The font comes first: the label is sized to its text in that font.
  label.SetText(control.text);
  TBounds bounds = label.Bounds();
  if (control.centredInParent) {
    bounds.left = (parent.Bounds().width - bounds.width + 1) / 2;
  }
  label.SetBounds(bounds);
}

}  // namespace

TObject& FindNamed(const TForm& owner, const char* name) {
  TObject* component = owner.FindComponent(name);
  if (component == nullptr) {
    throw std::logic_error(std::string("The design has no component ") + name);
  }
  return *component;
}

void ApplyFormProperties(TForm& form, const char* name, const char* caption, TBounds placement,
                         TColor color, const TFont& font) {
  form.Name = name;
  form.SetText(caption);
  form.SetColor(color);
  form.SetFont(font);
  form.SetDesignedPlacement(placement);
}

void CreateControls(TForm& form, std::span<const TBuiltControl> controls) {
  std::vector<std::pair<int, TControl*>> tabStops;
  for (const TBuiltControl& control : controls) {
    TControl& parent = control.parent == nullptr ? static_cast<TControl&>(form)
                                                 : *FindComponent<TControl>(form, control.parent);
    std::unique_ptr<TControl> created = CreateControl(control, parent);
    created->Name = control.name;
    if (control.font != nullptr) {
      created->SetFont(*control.font);
    }
    created->SetBounds(control.bounds);
    if (control.kind == TComponentKind::Label) {
      PlaceLabel(*created, parent, control);
    }
    if (control.tabOrder != NoTabStop) {
      tabStops.emplace_back(control.tabOrder, created.get());
    }
    form.Own(std::move(created));
  }
  std::ranges::sort(tabStops, {}, &std::pair<int, TControl*>::first);
  std::vector<TControl*> order;
  order.reserve(tabStops.size());
  for (const auto& [position, control] : tabStops) {
    order.push_back(control);
  }
  form.SetTabOrder(order);
  form.FitScrollExtentToControls();
}

void CreateDialogs(TForm& form, std::span<const TOpenDialogDesign> dialogs) {
  for (const TOpenDialogDesign& design : dialogs) {
    auto dialog = std::make_unique<TOpenDialog>();
    dialog->Name = design.name;
    dialog->Title = design.title;
    dialog->Filter = design.filter;
    dialog->DefaultExt = design.defaultExt;
    dialog->Options = design.options;
    form.Own(std::move(dialog));
  }
}

}  // namespace vcl::detail
