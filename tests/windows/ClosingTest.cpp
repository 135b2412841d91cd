/*
 * Runs the real event loop and closes windows from timers inside it, then judges by the loop's
 * exit code how the program ended. Closing the main window has to end the loop with 0, even with
 * the picture window open or a handler still waiting; closing the picture window must leave it
 * running.
 */
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTimer>

#include "support/WindowFixture.h"
#include "wait/HandlerEdge.h"
#include "wait/ProgramEnd.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;

/** Runs the application's event loop as start-up does; a stuck program fails the test. */
int runEventLoop()
{
    // The code 99 differs from each code the tests expect, so a hang shows up as a failed
    // comparison after ten seconds.
    QTimer::singleShot(10000, [] { QCoreApplication::exit(99); });
    return QCoreApplication::exec();
}

class Closing : public test::WindowTest {};

TEST_F(Closing, MainWindowClosedWhileAReportIsPendingEndsAfterTheReportIsShown)
{
    useFakeJhead("sleep 400\nprint report for $1\\n");
    form1.setReportWait({50ms, 50});
    const std::string file = test::writeJpeg(photos.file("pending.jpg"));
    showMainWindow();

    bool handlerReturned = false;
    bool visibleWhenReturned = false;
    // A zero timer starts the handler only once the loop runs, so the close below arrives while it
    // waits: at 150 ms, with the report held back for 400.
    QTimer::singleShot(0, [&] {
        runHandler([&] { form1.GetJpegFileHeader(file); });
        handlerReturned = true;
        visibleWhenReturned = form1.isVisible();
    });
    QTimer::singleShot(150, [&] { form1.close(); });

    EXPECT_EQ(runEventLoop(), 0);
    EXPECT_TRUE(handlerReturned);
    EXPECT_TRUE(visibleWhenReturned) << "the window goes only after the waiting handler";
    EXPECT_EQ(form1.currentFile(), file) << "the wait was not cut short";
    EXPECT_EQ(form1.MImageInfo->toPlainText(), reportFor(file));
}

TEST_F(Closing, MainWindowClosedWhileThePictureWindowIsShownEndsTheProgram)
{
    showMainWindow();
    form2.show();
    QTimer::singleShot(0, [&] { form1.close(); });
    EXPECT_EQ(runEventLoop(), 0);
}

TEST_F(Closing, PictureWindowClosedOnlyHides)
{
    showMainWindow();
    form2.show();
    bool stillRunning = false;
    QTimer::singleShot(0, [&] { form2.close(); });
    QTimer::singleShot(100, [&] {
        stillRunning = true;
        // Only this timer exits with 7; had closing the picture window ended the program, the loop
        // would not have returned that code.
        QCoreApplication::exit(7);
    });
    EXPECT_EQ(runEventLoop(), 7);
    EXPECT_TRUE(stillRunning);
    EXPECT_FALSE(form2.isVisible());
    EXPECT_TRUE(form1.isVisible());
    EXPECT_FALSE(ProgramEnd::instance().asked());
}

} // namespace
} // namespace orvanta
