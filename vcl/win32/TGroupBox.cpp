// The framed group: a BUTTON control of the group box style, not a Tab stop, whose children's
// notifications go on to the form's panel.
#include "vcl/TGroupBox.h"

#include "vcl/win32/Win32Control.h"
#include "vcl/win32/WindowClasses.h"

namespace vcl {

TGroupBox::TGroupBox(TControl& parent)
    : TControl(win32::CreateChild(win32::TKind::GroupBox, parent, L"BUTTON",
                                  BS_GROUPBOX | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT)) {
  win32::ForwardGroupNotifications(win32::WindowOf(*this));
}

}  // namespace vcl
