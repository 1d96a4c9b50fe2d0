// The screen object and the cursor guard, the same on every platform.
#include "vcl/TScreen.h"

namespace vcl {

TScreen& Screen() {
  static TScreen screen;
  return screen;
}

TCursorGuard::TCursorGuard(TCursor cursor) : previous_(Screen().Cursor()) {
  Screen().SetCursor(cursor);
}

TCursorGuard::~TCursorGuard() { Screen().SetCursor(previous_); }

}  // namespace vcl
