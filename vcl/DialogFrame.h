// The frame of the layer's dialogs (the file dialog, the error box).
#pragma once

#include <Qt>

namespace vcl {

// A classic dialog's frame: caption, system menu and close box, no minimise or maximise box.
Qt::WindowFlags DialogFrameFlags();

}  // namespace vcl
