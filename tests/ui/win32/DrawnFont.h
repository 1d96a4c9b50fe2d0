// The font a Win32 control draws its text with, as the system delivered it.
#pragma once

#include <windows.h>

#include <string>

#include "vcl/win32/Handles.h"
#include "vcl/win32/Utf16.h"

struct DrawnFont {
  std::string face;
  int characterHeight;  // the cell's height less the internal leading
  bool scalable;        // an outline font, not a bitmap of fixed sizes
};

inline DrawnFont DrawnFontOf(HWND window) {
  const auto font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
  const vcl::win32::TWindowDc dc(window);
  const vcl::win32::TSelection selected(dc.Get(), font);
  wchar_t face[LF_FACESIZE] = {};
  GetTextFaceW(dc.Get(), LF_FACESIZE, face);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc.Get(), &metrics);
  return {vcl::win32::ToUtf8(face), static_cast<int>(metrics.tmHeight - metrics.tmInternalLeading),
          (metrics.tmPitchAndFamily & (TMPF_VECTOR | TMPF_TRUETYPE)) != 0};
}
