#include <gtest/gtest.h>

#include <QApplication>

// Every test binary gets a QApplication: widgets, fonts and the event loop need one, and the
// core code may post events even where a test only calls plain functions.
int main(int argc, char** argv)
{
    // CTest sets the platform per test; listing the tests, or a run by hand, gets the same
    // headless one instead of failing for want of a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
