// The window: a frame owned by the application window, with a client panel that holds the
// controls and scrolls inside it. Design pixels are scaled to the window's screen density.
#include "vcl/TForm.h"

#include <windows.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "vcl/win32/Win32Control.h"
#include "vcl/win32/WindowClasses.h"

namespace vcl {

namespace win32 {

namespace {

constexpr DWORD FrameStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD FrameExtendedStyle = WS_EX_CONTROLPARENT;

std::unique_ptr<TControl::TImpl> CreateFormWindow() {
  auto impl = std::make_unique<TControl::TImpl>(TKind::Form, nullptr);
  impl->form = std::make_unique<TFormState>();
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  const HWND window = CreateWindowExW(FrameExtendedStyle, FormClass, L"", FrameStyle, CW_USEDEFAULT,
                                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                      ApplicationWindow(), nullptr, instance, nullptr);
  if (window == nullptr) {
    throw std::runtime_error("Cannot create a window");
  }
  impl->window.Reset(window);
  ApplyWindowIcons(window);
  const UINT dpi = GetDpiForWindow(window);
  impl->form->dpi = dpi != 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
  impl->form->brush.Reset(CreateSolidBrush(ResolveColor(clBtnFace)));
  const HWND client = CreateWindowExW(WS_EX_CONTROLPARENT, ClientClass, L"",
                                      WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0, window,
                                      nullptr, instance, nullptr);
  if (client == nullptr) {
    throw std::runtime_error("Cannot create a window");
  }
  impl->form->client.Reset(client);
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(impl.get()));
  SetWindowLongPtrW(client, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(impl.get()));
  return impl;
}

// Every control of the form, parents before their children.
std::vector<TControl::TImpl*> ControlsOf(TControl::TImpl& form) {
  std::vector<TControl::TImpl*> controls;
  EnumChildWindows(
      form.form->client.Get(),
      [](HWND window, LPARAM found) -> BOOL {
        if (TControl::TImpl* impl = ImplOf(window)) {
          reinterpret_cast<std::vector<TControl::TImpl*>*>(found)->push_back(impl);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&controls));
  std::ranges::stable_sort(controls, {}, [](TControl::TImpl* impl) {
    int depth = 0;
    for (TControl::TImpl* up = impl->parent; up != nullptr; up = up->parent) {
      ++depth;
    }
    return depth;
  });
  return controls;
}

void ApplyPlacement(TControl::TImpl& impl) {
  const TBounds& placement = impl.form->placement;
  RECT frame{0, 0, impl.Scale(placement.width), impl.Scale(placement.height)};
  AdjustWindowRectExForDpi(&frame, FrameStyle, FALSE, FrameExtendedStyle, impl.Dpi());
  SetWindowPos(impl.window.Get(), nullptr, impl.Scale(placement.left), impl.Scale(placement.top),
               frame.right - frame.left, frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

void RelayoutForm(TForm& form) {
  TControl::TImpl& impl = form.Impl();
  impl.ApplyFont();
  const std::vector<TControl::TImpl*> controls = ControlsOf(impl);
  for (TControl::TImpl* control : controls) {
    control->ApplyFont();
  }
  for (TControl::TImpl* control : controls) {
    SendMessageW(control->window.Get(), WM_SETFONT,
                 reinterpret_cast<WPARAM>(control->EffectiveFont()), TRUE);
    control->ApplyBounds();
    if (control->kind == TKind::Label) {
      control->FitLabelToText();
    }
  }
}

}  // namespace win32

TForm::TForm() : TControl(win32::CreateFormWindow()) {}

TForm::~TForm() { DestroyComponents(); }

void TForm::SetDesignedPlacement(TBounds placement) {
  Impl().design = placement;
  Impl().form->placement = placement;
  win32::ApplyPlacement(Impl());
}

void TForm::SetColor(TColor color) {
  Impl().form->color = color;
  Impl().form->brush.Reset(CreateSolidBrush(win32::ResolveColor(color)));
  InvalidateRect(Impl().window.Get(), nullptr, TRUE);
}

void TForm::SetTabOrder(std::span<TControl* const> order) {
  // The dialog-style navigation follows the order of the Tab stops among their siblings.
  HWND previous = HWND_TOP;
  for (TControl* control : order) {
    const HWND window = win32::WindowOf(*control);
    SetWindowPos(window, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    previous = window;
  }
  if (!order.empty()) {
    Impl().form->savedFocus = win32::WindowOf(*order.front());
    order.front()->SetFocus();
  }
}

void TForm::FitScrollExtentToControls() {
  SIZE extent{};
  for (HWND child = GetWindow(Impl().form->client.Get(), GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (const TControl::TImpl* impl = win32::ImplOf(child)) {
      extent.cx = std::max<LONG>(extent.cx, impl->design.left + impl->design.width);
      extent.cy = std::max<LONG>(extent.cy, impl->design.top + impl->design.height);
    }
  }
  Impl().form->extent = extent;
  SendMessageW(Impl().window.Get(), WM_SIZE, 0, 0);
}

void TForm::Close() { SendMessageW(Impl().window.Get(), WM_CLOSE, 0, 0); }

}  // namespace vcl
