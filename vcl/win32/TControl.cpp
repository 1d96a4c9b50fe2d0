// A component's properties on its native window.
#include <windows.h>

#include <stdexcept>

#include "vcl/win32/Utf16.h"
#include "vcl/win32/Win32Control.h"
#include "vcl/win32/WindowClasses.h"

namespace vcl {

namespace win32 {

namespace {

// Control identifiers start above IDOK and IDCANCEL, which the dialog navigation sends for Enter
// and Esc.
int nextControlId = 100;

}  // namespace

std::wstring WindowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

TControl::TImpl* ImplOf(HWND window) noexcept {
  auto* impl = reinterpret_cast<TControl::TImpl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // A form's panel points at its form.
  if (impl != nullptr && impl->window.Get() != window &&
      !(impl->form && impl->form->client.Get() == window)) {
    return nullptr;
  }
  return impl;
}

std::unique_ptr<TControl::TImpl> CreateChild(TKind kind, TControl& parent, const wchar_t* className,
                                             DWORD style, DWORD extendedStyle) {
  TControl::TImpl& parentImpl = parent.Impl();
  auto impl = std::make_unique<TControl::TImpl>(kind, &parentImpl);
  const HWND window = CreateWindowExW(
      extendedStyle, className, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
      parentImpl.Container(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextControlId++)),
      GetModuleHandleW(nullptr), nullptr);
  if (window == nullptr) {
    throw std::runtime_error("Cannot create a control");
  }
  impl->window.Reset(window);
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(impl.get()));
  SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(impl->EffectiveFont()), FALSE);
  return impl;
}

}  // namespace win32

TControl::TControl(std::unique_ptr<TImpl> impl) : impl_(std::move(impl)) { impl_->control = this; }

TControl::~TControl() = default;

std::string TControl::Text() const { return win32::ToUtf8(win32::WindowText(impl_->window.Get())); }

void TControl::SetText(std::string_view text) {
  const std::wstring wide = win32::ToUtf16(text);
  const HWND window = impl_->window.Get();
  if (wide == win32::WindowText(window)) {
    return;  // setting the text the control already holds is no change
  }
  SetWindowTextW(window, wide.c_str());
  if (impl_->kind == win32::TKind::Edit) {
    // Whether the edit reports a text set by the program differs between systems: make sure.
    SendMessageW(GetParent(window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), EN_CHANGE),
                 reinterpret_cast<LPARAM>(window));
  }
  if (impl_->kind == win32::TKind::Label) {
    impl_->FitLabelToText();
  }
}

bool TControl::Visible() const {
  return (GetWindowLongPtrW(impl_->window.Get(), GWL_STYLE) & WS_VISIBLE) != 0;
}

void TControl::SetVisible(bool visible) {
  ShowWindow(impl_->window.Get(), visible ? SW_SHOW : SW_HIDE);
}

TBounds TControl::Bounds() const {
  const HWND window = impl_->window.Get();
  RECT frame;
  GetWindowRect(window, &frame);
  if (impl_->form) {
    // A form: the frame's place, the client area's size.
    RECT client;
    GetClientRect(window, &client);
    return {impl_->Unscale(frame.left), impl_->Unscale(frame.top), impl_->Unscale(client.right),
            impl_->Unscale(client.bottom)};
  }
  MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&frame), 2);
  return {impl_->Unscale(frame.left), impl_->Unscale(frame.top),
          impl_->Unscale(frame.right - frame.left), impl_->Unscale(frame.bottom - frame.top)};
}

void TControl::SetBounds(TBounds bounds) {
  impl_->design = bounds;
  impl_->ApplyBounds();
}

void TControl::SetFont(const TFont& font) {
  impl_->font = font;
  impl_->ApplyFont();
  SendMessageW(impl_->window.Get(), WM_SETFONT, reinterpret_cast<WPARAM>(impl_->EffectiveFont()),
               TRUE);
  if (impl_->kind == win32::TKind::Label) {
    impl_->FitLabelToText();
  }
}

bool TControl::Focused() const { return GetFocus() == impl_->window.Get(); }

void TControl::SetFocus() { ::SetFocus(impl_->window.Get()); }

void TControl::TImpl::ApplyBounds() {
  SetWindowPos(window.Get(), nullptr, Scale(design.left), Scale(design.top), Scale(design.width),
               Scale(design.height), SWP_NOZORDER | SWP_NOACTIVATE);
}

void TControl::TImpl::FitLabelToText() {
  const HWND label = window.Get();
  const std::wstring text = win32::WindowText(label);
  const win32::TWindowDc dc(label);
  const win32::TSelection selected(dc.Get(), EffectiveFont());
  SIZE size{};
  GetTextExtentPoint32W(dc.Get(), text.c_str(), static_cast<int>(text.size()), &size);
  if (text.empty()) {
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc.Get(), &metrics);
    size.cy = metrics.tmHeight;
  }
  design.width = Unscale(size.cx);
  design.height = Unscale(size.cy);
  SetWindowPos(label, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace vcl
