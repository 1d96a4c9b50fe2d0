// The dialogs' frame.
#include "vcl/DialogFrame.h"

namespace vcl {

Qt::WindowFlags DialogFrameFlags() {
  // Without CustomizeWindowHint the window manager adds the boxes it gives every window.
  return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
         Qt::WindowCloseButtonHint;
}

}  // namespace vcl
