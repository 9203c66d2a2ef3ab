#pragma once

#include "vetesthooks.h"
#include "vetestworld.h"

#include <QApplication>
#include <QTest>

// main() of a test program: a private world first, then the application object
// (a QApplication, or the class given to VE_TEST_MAIN_APP), then the test.
#define VE_TEST_MAIN_APP(TestObject, AppClass)                                                     \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        VeTestWorld world;                                                                         \
        VeTestHooks::install();                                                                    \
        AppClass app(argc, argv);                                                                  \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }

#define VE_TEST_MAIN(TestObject) VE_TEST_MAIN_APP(TestObject, QApplication)
