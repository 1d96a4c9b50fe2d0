// The main() of a Qt Test program of the window's parts: a private home folder, then the
// application object of the product in place of a bare QApplication, so that handlers' failures
// reach the real error box code.
#pragma once

#include <QTest>

#include "PrivateHome.h"
#include "vcl/TApplication.h"

#define VCL_TEST_MAIN(TestClass)               \
  TPrivateHome& PrivateHome() {                \
    static TPrivateHome home;                  \
    return home;                               \
  }                                            \
  int main(int argc, char* argv[]) {           \
    PrivateHome();                             \
    vcl::TApplication application(argc, argv); \
    application.Initialize();                  \
    TestClass test;                            \
    return QTest::qExec(&test, argc, argv);    \
  }
