// The shell's set-up.
#include "ui/Shell.h"

#include "scan/EInOutError.h"

void ConfigureApplication(vcl::TApplication& application) {
  application.Initialize();
  application.SetMessageRule(&DisplayedMessage);
  application.SetIcon("vbatest");
}
