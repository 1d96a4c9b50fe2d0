// The one place where event handlers are called. No exception may unwind through a toolkit's or
// the system's frames, so a failure that leaves a handler is caught here and shown by the
// application object.
#pragma once

#include "vcl/TObject.h"

namespace vcl {

// Calls `event` (when assigned) for `sender`; a failure it lets pass goes to the error box.
void Dispatch(const TNotifyEvent& event, TObject* sender) noexcept;

}  // namespace vcl
