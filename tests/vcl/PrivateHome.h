// A home and settings folder of the test program's own, made before the application object so
// that Qt reads and writes nothing of the real user's; removed when the program ends.
#pragma once

#include <QTemporaryDir>
#include <QtGlobal>

class TPrivateHome {
 public:
  TPrivateHome() {
    qputenv("HOME", folder_.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", ConfigFolder().toLocal8Bit());
  }

  [[nodiscard]] QString Path() const { return folder_.path(); }
  // Where Qt's dialogs keep the user's toolkit settings ("QtProject.conf").
  [[nodiscard]] QString ConfigFolder() const { return folder_.filePath(QStringLiteral(".config")); }

 private:
  QTemporaryDir folder_;
};

// The private home of the running test program.
TPrivateHome& PrivateHome();
