#include <gtest/gtest.h>

#include <QApplication>

// Every test binary gets a QApplication: widgets, fonts and the event loop need one, and the
// core code may post events even where a test only calls plain functions.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
