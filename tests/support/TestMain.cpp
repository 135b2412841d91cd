#include <gtest/gtest.h>

#include <QApplication>

#include "platform/PageMemory.h"

// Every test binary gets a QApplication: widgets, fonts and the event loop need one, and the
// core code may post events even where a test only calls plain functions.
int main(int argc, char** argv)
{
    // CTest sets the platform per test; listing the tests, or a run by hand, gets the same
    // headless one instead of failing for want of a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the program sets it at start-up (app/Startup.cpp): memory measured in a test is then
    // the program's.
    orvanta::pageMemory::mapLargeBlocksApart();
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
