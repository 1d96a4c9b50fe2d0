// RAII owners of the Win32 handles the component layer holds: windows, GDI objects and device
// contexts. Each frees its handle exactly once, on every way out, and never throws doing so.
#pragma once

#include <windows.h>

#include <utility>

namespace vcl::win32 {

// Owns a handle and frees it with `Free` when it goes.
template <class Handle, auto Free>
class TOwned {
 public:
  TOwned() = default;
  explicit TOwned(Handle handle) noexcept : handle_(handle) {}
  TOwned(TOwned&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  TOwned& operator=(TOwned&& other) noexcept {
    if (this != &other) {
      Reset(std::exchange(other.handle_, nullptr));
    }
    return *this;
  }
  TOwned(const TOwned&) = delete;
  TOwned& operator=(const TOwned&) = delete;
  ~TOwned() { Reset(); }

  [[nodiscard]] Handle Get() const noexcept { return handle_; }
  explicit operator bool() const noexcept { return handle_ != nullptr; }
  void Reset(Handle handle = nullptr) noexcept {
    if (handle_ != nullptr) {
      Free(handle_);
    }
    handle_ = handle;
  }

 private:
  Handle handle_ = nullptr;
};

inline void DestroyOwnedWindow(HWND window) noexcept {
  // A window destroyed with its parent is gone already.
  if (IsWindow(window) != FALSE) {
    DestroyWindow(window);
  }
}
inline void DeleteGdiObject(HGDIOBJ object) noexcept { DeleteObject(object); }

using TWindow = TOwned<HWND, &DestroyOwnedWindow>;
using TFontHandle = TOwned<HFONT, &DeleteGdiObject>;
using TBrushHandle = TOwned<HBRUSH, &DeleteGdiObject>;
using TBitmapHandle = TOwned<HBITMAP, &DeleteGdiObject>;

// A window's device context, released when it goes.
class TWindowDc {
 public:
  explicit TWindowDc(HWND window) noexcept : window_(window), dc_(GetDC(window)) {}
  ~TWindowDc() { ReleaseDC(window_, dc_); }
  TWindowDc(const TWindowDc&) = delete;
  TWindowDc& operator=(const TWindowDc&) = delete;
  [[nodiscard]] HDC Get() const noexcept { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// A GDI object selected into a device context for a while; the one before comes back.
class TSelection {
 public:
  TSelection(HDC dc, HGDIOBJ object) noexcept : dc_(dc), previous_(SelectObject(dc, object)) {}
  ~TSelection() { SelectObject(dc_, previous_); }
  TSelection(const TSelection&) = delete;
  TSelection& operator=(const TSelection&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

}  // namespace vcl::win32
