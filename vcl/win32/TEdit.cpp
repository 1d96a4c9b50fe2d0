// The edit field: an EDIT control with a single border that scrolls its text sideways.
#include "vcl/TEdit.h"

#include "vcl/win32/Win32Control.h"

namespace vcl {

// The dialog-style navigation selects all its text when the focus comes by Tab or Shift+Tab.
TEdit::TEdit(TControl& parent)
    : TControl(win32::CreateChild(win32::TKind::Edit, parent, L"EDIT",
                                  WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE)) {}

}  // namespace vcl
