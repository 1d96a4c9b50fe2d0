// Design colours onto system colours, and the component's density-dependent look.
#include <windows.h>

#include <cstdlib>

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

// The TrueType font of MS Sans Serif's design, which the system scales to any size.
constexpr const wchar_t* ScalableTwin = L"Microsoft Sans Serif";

// "MS Sans Serif" is a bitmap font drawn for 96 pixels per inch: scaled, it keeps its 96-DPI
// sizes. At any other density its scalable twin takes its place.
std::wstring FamilyAt(const std::string& family, UINT dpi) {
  if (dpi != USER_DEFAULT_SCREEN_DPI && family == "MS Sans Serif") {
    return ScalableTwin;
  }
  return ToUtf16(family);
}

HFONT CreateDesignFont(const std::wstring& family, int height) {
  LOGFONTW description{};
  description.lfHeight = height;
  description.lfWeight = FW_NORMAL;
  description.lfCharSet = DEFAULT_CHARSET;
  description.lfQuality = DEFAULT_QUALITY;
  // The family name of LOGFONTW holds 31 characters and the terminator.
  family.copy(description.lfFaceName, LF_FACESIZE - 1);
  return CreateFontIndirectW(&description);
}

// The height of the characters that `font` draws, in pixels.
int CharacterHeight(HFONT font) {
  const TWindowDc screen(nullptr);
  const TSelection selected(screen.Get(), font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(screen.Get(), &metrics);
  return metrics.tmHeight - metrics.tmInternalLeading;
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
  const int height = Scale(font->height);
  fontHandle.Reset(win32::CreateDesignFont(win32::FamilyAt(font->name, Dpi()), height));
  // A bitmap face comes in a few sizes only, and the one of the system's code page may lack the
  // designed size: then the scalable twin keeps the text at its designed height.
  if (std::abs(win32::CharacterHeight(fontHandle.Get()) + height) > 1) {
    fontHandle.Reset(win32::CreateDesignFont(win32::ScalableTwin, height));
  }
}

}  // namespace vcl
