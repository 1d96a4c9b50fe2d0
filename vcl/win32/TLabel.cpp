// Static text: a STATIC control, one line, left-aligned, no "&" prefix, sized to its text.
#include "vcl/TLabel.h"

#include "vcl/win32/Win32Control.h"

namespace vcl {

TLabel::TLabel(TControl& parent)
    : TControl(win32::CreateChild(win32::TKind::Label, parent, L"STATIC",
                                  SS_LEFTNOWORDWRAP | SS_NOPREFIX)) {}

}  // namespace vcl
