// The product's application object around the window's behaviour tests, set up as the program
// sets it up, so that handlers' failures reach the real error box code. The test programs' own
// main (GoogleTest's, or the Windows one that turns a crash into a failure) runs the tests.
#include <gtest/gtest.h>

#include <memory>

#include "ui/Shell.h"
#include "vcl/TApplication.h"

namespace {

class ApplicationEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    application_ = std::make_unique<vcl::TApplication>(argc_, argv_);
    ConfigureApplication(*application_);
  }
  void TearDown() override { application_.reset(); }

 private:
  // The platform's application takes the program's name as its only argument.
  char name_[16] = "ui_form1_test";
  char* arguments_[2] = {name_, nullptr};
  int argc_ = 1;
  char** argv_ = arguments_;
  std::unique_ptr<vcl::TApplication> application_;
};

// Registered before main runs the tests; GoogleTest owns it.
[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}  // namespace
