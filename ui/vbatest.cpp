// The program: the application object, its one window, and the message loop.
#include "ui/Shell.h"
#include "ui/TForm1.h"

int main(int argc, char* argv[]) {
  vcl::TApplication application(argc, argv);
  ConfigureApplication(application);
  application.CreateForm(Form1);
  application.Run();
  return 0;
}
