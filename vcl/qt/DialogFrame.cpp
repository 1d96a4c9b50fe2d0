// The window flags of the layer's dialogs: a title, a system menu and a close box, nothing more.
#include "vcl/qt/DialogFrame.h"

namespace vcl::qt {

Qt::WindowFlags DialogFrameFlags() {
  // Without CustomizeWindowHint the window manager adds the boxes it gives every window.
  return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
         Qt::WindowCloseButtonHint;
}

}  // namespace vcl::qt
