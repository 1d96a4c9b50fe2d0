// The shell's set-up.
#include "ui/Shell.h"

#include <QGuiApplication>
#include <QIcon>

#include "scan/EInOutError.h"

void ConfigureApplication(vcl::TApplication& application) {
  // The icon lives in this library's resources, which a static library must load by name.
  Q_INIT_RESOURCE(vbatest);
  application.Initialize();
  application.SetMessageRule(&DisplayedMessage);
  QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/vbatest/vbatest.svg")));
  QGuiApplication::setDesktopFileName(QStringLiteral("vbatest"));
}
