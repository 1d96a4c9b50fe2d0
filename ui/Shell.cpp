// The application object set up for vbatest: initialised, its rule for failure messages, its icon.
#include "ui/Shell.h"

#include "scan/EInOutError.h"

void ConfigureApplication(vcl::TApplication& application) {
  application.Initialize();
  application.SetMessageRule(&DisplayedMessage);
  application.SetIcon("vbatest");
}
