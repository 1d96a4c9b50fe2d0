// The main() of the window's behaviour tests: the product's application object, set up as the
// program sets it up, so that handlers' failures reach the real error box code.
#include <gtest/gtest.h>

#include "ui/Shell.h"
#include "vcl/TApplication.h"

int main(int argc, char* argv[]) {
  vcl::TApplication application(argc, argv);
  ConfigureApplication(application);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
