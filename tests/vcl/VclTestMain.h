// The main() of a Qt Test program of the window's parts: a private home folder, then the
// application object of the product in place of a bare QApplication, so that handlers' failures
// reach the real error box code.
#pragma once

#include <QTest>

#include "PrivateHome.h"
#include "vcl/TApplication.h"

// `setUp(application)` prepares the application object before the tests run.
#define VCL_TEST_MAIN_SET_UP(TestClass, setUp) \
  TPrivateHome& PrivateHome() {                \
    static TPrivateHome home;                  \
    return home;                               \
  }                                            \
  int main(int argc, char* argv[]) {           \
    PrivateHome();                             \
    vcl::TApplication application(argc, argv); \
    setUp(application);                        \
    TestClass test;                            \
    return QTest::qExec(&test, argc, argv);    \
  }

#define VCL_TEST_MAIN(TestClass) \
  VCL_TEST_MAIN_SET_UP(TestClass, [](vcl::TApplication& app) { app.Initialize(); })
