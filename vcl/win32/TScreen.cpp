// The application-wide cursor: the system's wait cursor, set at once; the windows keep showing
// it (WM_SETCURSOR) while the screen's cursor is the hourglass.
#include "vcl/TScreen.h"

#include <windows.h>

namespace vcl {

namespace {

HCURSOR before = nullptr;

}  // namespace

void TScreen::SetCursor(TCursor cursor) {
  if (cursor == cursor_) {
    return;
  }
  if (cursor == crHourGlass) {
    before = ::SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  } else {
    ::SetCursor(before != nullptr ? before : LoadCursorW(nullptr, IDC_ARROW));
  }
  cursor_ = cursor;
}

}  // namespace vcl
