// The user's runtime folder, named for Qt before it starts where no session has named it.
#pragma once

namespace vcl::qt {

// Qt asks for the user's runtime folder (XDG_RUNTIME_DIR) as it starts, and where no session
// has named one (root on a console, a container) it says on standard error which folder it
// takes instead: a message for developers, not for the user of a window that keeps nothing
// there. Constructed before the QApplication, this names that same folder, $TMPDIR/runtime-USER,
// so that a first run prints nothing. Qt still makes the folder and checks that it belongs to
// the user and is private, and warns when it is not.
struct RuntimeFolderNamed {
  RuntimeFolderNamed();
};

}  // namespace vcl::qt
