// However fast calls come (a held key, clicks during a report), one report wait runs at a time:
// a newer call is taken over by the running wait, the older tool is stopped at once, and every
// tool is reaped when it ends.

#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include <csignal>

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "support/Processes.h"
#include "support/WindowFixture.h"
#include "ui/ArrowButton.h"
#include "wait/HandlerEdge.h"
#include "ui/OneLineLabel.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;

/**
 * The tools are this test's child processes (a confined tool leaves no trace of its own, such as
 * a file with its process id).
 */
class OneWait : public test::WindowTest {
protected:
    /** Tools that exist at all, running or ended and not yet reaped. */
    static int toolsNotReaped() { return static_cast<int>(test::childProcesses().size()); }
};

TEST_F(OneWait, NewerCallReturnsAtOnceAndItsReportIsShown)
{
    useFakeJhead("sleep 300\nprint report for $1\\n");
    const std::string first = test::writeJpeg(photos.file("first.jpg"));
    const std::string second = test::writeJpeg(photos.file("second.jpg"));
    bool nestedReturned = false;
    bool shownWhenNestedReturned = false;
    QTimer::singleShot(100ms, &form1, [&] {
        showFile(second);
        nestedReturned = true;
        shownWhenNestedReturned = form1.currentFile() == second;
    });
    showFile(first);

    ASSERT_TRUE(nestedReturned);
    EXPECT_FALSE(shownWhenNestedReturned) << "the newer call waited inside the older one";
    EXPECT_EQ(form1.currentFile(), second);
    EXPECT_EQ(form1.MImageInfo->toPlainText(), reportFor(second));
    EXPECT_EQ(form1.Label1->text(), QStringLiteral("second.jpg"));
    EXPECT_TRUE(reports.texts.isEmpty());
}

TEST_F(OneWait, SupersededToolIsStoppedWhileTheNewerOneIsAwaited)
{
    // The first file's tool never ends by itself.
    useFakeJhead("if-arg first hang\nsleep 500\nprint report for $1\\n");
    const std::string first = test::writeJpeg(photos.file("first.jpg"));
    const std::string second = test::writeJpeg(photos.file("second.jpg"));
    bool firstEndedDuringSecondsWait = false;
    QTimer::singleShot(100ms, &form1, [&] {
        // The first file's tool is the only one so far.
        const std::vector<pid_t> before = test::childProcesses();
        showFile(second);
        // Back in the wait, which has taken the newer call over: the older tool goes now.
        QTimer::singleShot(0, &form1, [&, before] {
            firstEndedDuringSecondsWait =
                before.size() == 1 &&
                test::waitUntil([&] { return test::processEnded(before[0]); }, 5s);
        });
    });
    showFile(first);

    EXPECT_TRUE(firstEndedDuringSecondsWait);
    EXPECT_EQ(form1.currentFile(), second);
    EXPECT_TRUE(test::waitUntil([&] { return toolsNotReaped() == 0; }, 10s))
        << "a tool is left running or unreaped";
}

// As Alt+Right held down: a step every 30 ms, faster than any report can come.
TEST_F(OneWait, HeldKeyKeepsOneWaitAndAHandfulOfToolsThenShowsTheLastStep)
{
    useFakeJhead("sleep 50\nprint report for $1\\n");
    for (int i = 0; i < 40; ++i)
        test::writeJpeg(photos.file("p" + std::to_string(100 + i) + ".jpg"), {.width = 8});
    form1.openChosen(photos.file("p100.jpg"));
    ASSERT_EQ(FileList->size(), 40u);
    form1.openChosen(FileList->front());
    ASSERT_EQ(FileIndex, 0);

    // Each repeat is an event of its own, as a key's are, so it is delivered inside whatever
    // wait is running (one repeating timer would not be: Qt never nests a timer in itself).
    constexpr int kSteps = 30;
    int steps = 0;
    int deepest = 0;
    int mostTools = 0;
    std::set<pid_t> toolsSeen;
    std::function<void()> repeat = [&] {
        deepest = std::max(deepest, HandlerEdge::running());
        const std::vector<pid_t> tools = test::childProcesses();
        mostTools = std::max(mostTools, static_cast<int>(tools.size()));
        toolsSeen.insert(tools.begin(), tools.end());
        if (++steps < kSteps)
            QTimer::singleShot(30ms, &form1, repeat);
        form1.Bfrw->click();
    };
    QTimer::singleShot(30ms, &form1, repeat);
    ASSERT_TRUE(test::waitUntil([&] { return steps == kSteps; }, 30s));
    ASSERT_TRUE(test::waitUntil([&] { return form1.currentFile() == (*FileList)[kSteps]; }, 10s))
        << "the display did not settle on the last step";

    EXPECT_EQ(FileIndex, kSteps) << "every step moved the position";
    EXPECT_EQ(form1.MImageInfo->toPlainText(), reportFor((*FileList)[kSteps]));
    EXPECT_LE(deepest, 1) << "a step waited inside another's wait";
    EXPECT_LE(mostTools, 4) << "tools pile up";
    EXPECT_GE(toolsSeen.size(), 2u);
    EXPECT_TRUE(test::waitUntil([&] { return toolsNotReaped() == 0; }, 10s));
}

} // namespace
} // namespace orvanta
