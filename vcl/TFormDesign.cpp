// The builder of designed forms.
#include "vcl/TFormDesign.h"

#include <algorithm>
#include <vector>

#include "vcl/TButton.h"
#include "vcl/TEdit.h"
#include "vcl/TGroupBox.h"
#include "vcl/TLabel.h"
#include "vcl/TOpenDialog.h"

namespace vcl::detail {

namespace {

QWidget* CreateWidget(const TBuiltControl& control, QWidget* parent) {
  const QString text = QString::fromUtf8(control.text);
  switch (control.kind) {
    case TComponentKind::Label:
      return new TLabel(parent);
    case TComponentKind::Edit: {
      auto* edit = new TEdit(parent);
      edit->setText(text);
      edit->OnChange = control.event;
      return edit;
    }
    case TComponentKind::Button: {
      auto* button = new TButton(parent);
      button->setText(text);
      button->OnClick = control.event;
      return button;
    }
    case TComponentKind::GroupBox: {
      auto* group = new TGroupBox(parent);
      group->setTitle(text);
      return group;
    }
  }
  throw std::logic_error("Unknown component kind");
}

void PlaceLabel(TLabel& label, const TBuiltControl& control) {
  // The font comes first: the label is sized to its text in that font.
  label.SetCaption(QString::fromUtf8(control.text));
  int left = control.bounds.left;
  if (control.centredInParent) {
    left = (label.parentWidget()->width() - label.width() + 1) / 2;
  }
  label.move(left, control.bounds.top);
}

}  // namespace

void ApplyFormProperties(TForm& form, const char* name, const char* caption, TBounds placement,
                         TColor color, const TFont& font) {
  form.setObjectName(QString::fromUtf8(name));
  form.setWindowTitle(QString::fromUtf8(caption));
  form.SetColor(color);
  form.SetFont(font);
  form.SetDesignedPlacement(placement.left, placement.top, placement.width, placement.height);
}

void CreateControls(TForm& form, std::span<const TBuiltControl> controls) {
  std::vector<std::pair<int, QWidget*>> tabStops;
  for (const TBuiltControl& control : controls) {
    QWidget* parent = control.parent == nullptr
                          ? form.ClientArea()
                          : FindComponent<QWidget>(*form.ClientArea(), control.parent);
    QWidget* widget = CreateWidget(control, parent);
    widget->setObjectName(QString::fromUtf8(control.name));
    if (control.font != nullptr) {
      ApplyFont(*widget, *control.font);
    }
    widget->setGeometry(control.bounds.left, control.bounds.top, control.bounds.width,
                        control.bounds.height);
    if (auto* label = qobject_cast<TLabel*>(widget)) {
      PlaceLabel(*label, control);
    }
    if (control.tabOrder != NoTabStop) {
      tabStops.emplace_back(control.tabOrder, widget);
    }
  }
  std::ranges::sort(tabStops, {}, &std::pair<int, QWidget*>::first);
  for (std::size_t i = 1; i < tabStops.size(); ++i) {
    QWidget::setTabOrder(tabStops[i - 1].second, tabStops[i].second);
  }
  if (!tabStops.empty()) {
    // The first Tab stop has the focus when the window is first shown.
    tabStops.front().second->setFocus(Qt::OtherFocusReason);
  }
  form.FitScrollExtentToControls();
}

void CreateDialogs(TForm& form, std::span<const TOpenDialogDesign> dialogs) {
  for (const TOpenDialogDesign& design : dialogs) {
    auto* dialog = new TOpenDialog(&form);
    dialog->setObjectName(QString::fromUtf8(design.name));
    dialog->Title = QString::fromUtf8(design.title);
    dialog->Filter = QString::fromUtf8(design.filter);
    dialog->DefaultExt = QString::fromUtf8(design.defaultExt);
    dialog->Options = design.options;
  }
}

}  // namespace vcl::detail
