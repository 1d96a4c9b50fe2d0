// Design colours onto system colours, and the component's density-dependent look.
#include <windows.h>

#include "vcl/win32/Utf16.h"
#include "vcl/win32/Win32Control.h"

namespace vcl {

namespace win32 {

COLORREF ResolveColor(TColor color) noexcept {
  switch (color) {
    case clBtnFace:
      return GetSysColor(COLOR_BTNFACE);
    case clWindowText:
      return GetSysColor(COLOR_WINDOWTEXT);
    case clGreen:
      return RGB(0, 128, 0);
    case clRed:
      return RGB(255, 0, 0);
  }
  return GetSysColor(COLOR_WINDOWTEXT);
}

namespace {

// "MS Sans Serif" is a bitmap font drawn for 96 pixels per inch: scaled, it keeps its 96-DPI
// sizes. At any other density the system's TrueType twin of the same design takes its place.
std::wstring FamilyAt(const std::string& family, UINT dpi) {
  if (dpi != USER_DEFAULT_SCREEN_DPI && family == "MS Sans Serif") {
    return L"Microsoft Sans Serif";
  }
  return ToUtf16(family);
}

}  // namespace

}  // namespace win32

TControl::TImpl::~TImpl() = default;

TControl::TImpl& TControl::TImpl::Root() noexcept {
  TImpl* impl = this;
  while (impl->parent != nullptr) {
    impl = impl->parent;
  }
  return *impl;
}

int TControl::TImpl::Scale(int designPixels) noexcept {
  return MulDiv(designPixels, static_cast<int>(Dpi()), USER_DEFAULT_SCREEN_DPI);
}

int TControl::TImpl::Unscale(int screenPixels) noexcept {
  return MulDiv(screenPixels, USER_DEFAULT_SCREEN_DPI, static_cast<int>(Dpi()));
}

HFONT TControl::TImpl::EffectiveFont() noexcept {
  for (TImpl* impl = this; impl != nullptr; impl = impl->parent) {
    if (impl->fontHandle) {
      return impl->fontHandle.Get();
    }
  }
  return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

TColor TControl::TImpl::EffectiveTextColor() noexcept {
  for (TImpl* impl = this; impl != nullptr; impl = impl->parent) {
    if (impl->font) {
      return impl->font->color;
    }
  }
  return clWindowText;
}

void TControl::TImpl::ApplyFont() {
  if (!font) {
    return;
  }
  const std::wstring family = win32::FamilyAt(font->name, Dpi());
  // The family name of LOGFONTW holds 31 characters and the terminator.
  LOGFONTW description{};
  description.lfHeight = Scale(font->height);
  description.lfWeight = FW_NORMAL;
  description.lfCharSet = DEFAULT_CHARSET;
  description.lfQuality = DEFAULT_QUALITY;
  family.copy(description.lfFaceName, LF_FACESIZE - 1);
  fontHandle.Reset(CreateFontIndirectW(&description));
}

}  // namespace vcl
