// The error box on MessageBoxW, owned by the active window so that it is disabled meanwhile.
#include "vcl/TErrorBox.h"

#include <windows.h>

#include "vcl/TApplication.h"
#include "vcl/win32/Utf16.h"
#include "vcl/win32/Win32Control.h"

namespace vcl {

void TErrorBox::Show(std::string_view caption, std::string_view text) {
  HWND owner = GetActiveWindow();
  if (owner == nullptr && Application().MainForm() != nullptr) {
    owner = win32::WindowOf(*Application().MainForm());
  }
  const std::wstring wideCaption = win32::ToUtf16(caption);
  const std::wstring wideText = win32::ToUtf16(text);
  // No owner: every window of the thread is disabled instead.
  const UINT type = MB_ICONSTOP | MB_OK | (owner == nullptr ? MB_TASKMODAL : 0U);
  if (const TAnswer answer = TakeNextAnswer()) {
    answer({win32::ToUtf8(wideCaption), win32::ToUtf8(wideText),
            (type & MB_ICONMASK) == MB_ICONSTOP, (type & MB_TYPEMASK) == MB_OK ? 1 : 2,
            owner != nullptr || (type & MB_TASKMODAL) != 0});
    return;
  }
  MessageBoxW(owner, wideText.c_str(), wideCaption.c_str(), type);
}

}  // namespace vcl
