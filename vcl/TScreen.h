// The screen object: the mouse cursor of the whole application.
#pragma once

namespace vcl {

enum TCursor {
  crDefault,    // each window's own cursor
  crHourGlass,  // the system's wait cursor, over every window of the application
};

class TScreen {
 public:
  [[nodiscard]] TCursor Cursor() const noexcept { return cursor_; }
  // Changes the cursor at once: the pointer shows it before the call returns, even when the
  // caller then blocks the thread.
  void SetCursor(TCursor cursor);

 private:
  TCursor cursor_ = crDefault;
};

TScreen& Screen();

// Sets the application's cursor for its lifetime and puts back the one before on every way out.
class TCursorGuard {
 public:
  explicit TCursorGuard(TCursor cursor);
  ~TCursorGuard();
  TCursorGuard(const TCursorGuard&) = delete;
  TCursorGuard& operator=(const TCursorGuard&) = delete;

 private:
  TCursor previous_;
};

}  // namespace vcl
