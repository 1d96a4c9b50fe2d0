// The form's ownership of its components, the same on every platform.
#include "vcl/TForm.h"

namespace vcl {

TObject* TForm::FindComponent(std::string_view name) const {
  for (const std::unique_ptr<TObject>& component : components_) {
    if (component->Name == name) {
      return component.get();
    }
  }
  return nullptr;
}

void TForm::DestroyComponents() noexcept {
  // Last created first: a group's labels go before the group.
  while (!components_.empty()) {
    components_.pop_back();
  }
}

}  // namespace vcl
