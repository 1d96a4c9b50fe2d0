// The push button: a BUTTON control, never the default one.
#include "vcl/TButton.h"

#include "vcl/win32/Win32Control.h"

namespace vcl {

TButton::TButton(TControl& parent)
    : TControl(win32::CreateChild(win32::TKind::Button, parent, L"BUTTON",
                                  WS_TABSTOP | BS_PUSHBUTTON)) {}

}  // namespace vcl
