// The main() of a Qt Test program of the Qt implementation: the application object of the
// product in place of a bare QApplication, so that handlers' failures reach the real error box
// code.
#pragma once

#include <QTest>

#include "vcl/TApplication.h"

#define VCL_TEST_MAIN(TestClass)               \
  int main(int argc, char* argv[]) {           \
    vcl::TApplication application(argc, argv); \
    application.Initialize();                  \
    TestClass test;                            \
    return QTest::qExec(&test, argc, argv);    \
  }
