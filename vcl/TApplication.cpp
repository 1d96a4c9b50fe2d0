// The parts of the application object that are the same on every platform.
#include "vcl/TApplication.h"

#include <stdexcept>

#include "vcl/TErrorBox.h"

namespace vcl {

TApplication* TApplication::instance_ = nullptr;

void TApplication::Register() {
  if (instance_ != nullptr) {
    throw std::logic_error("There is one application object per process");
  }
  instance_ = this;
}

void TApplication::ShowException(std::string_view message) {
  const std::string shown = messageRule_ ? messageRule_(message) : std::string(message);
  TErrorBox::Show(title_, shown);
}

TApplication& Application() {
  if (TApplication::instance_ == nullptr) {
    throw std::logic_error("There is no application object");
  }
  return *TApplication::instance_;
}

}  // namespace vcl
