// Handler calls and the catching of their failures.
#include "vcl/Dispatch.h"

#include <exception>

#include "vcl/TApplication.h"

namespace vcl {

void Dispatch(const TNotifyEvent& event, TObject* sender) noexcept {
  if (!event) {
    return;
  }
  try {
    event(sender);
  } catch (const std::exception& failure) {
    Application().ShowException(failure.what());
  } catch (...) {
    Application().ShowException("Unknown exception");
  }
}

}  // namespace vcl
