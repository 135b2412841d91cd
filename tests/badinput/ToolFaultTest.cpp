// jhead missing, crashing, hanging or flooding: the program waits as long as it says it will,
// tells the user only what the rules say, and leaves no process and no report file behind.

#include <csignal>
#include <ostream>
#include <string>
#include <vector>

#include <sys/prctl.h>

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "support/BadInputFixture.h"
#include "support/Processes.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;

enum class ToolOutcome { Shown, GivesUp, Fails };

struct ToolFaultRow {
    const char* label;
    std::string script; // the stand-in's script; empty: no jhead anywhere on PATH
    ToolOutcome outcome;
    QString memo;        // when shown
    std::string failure; // when it fails
};

std::vector<ToolFaultRow> toolFaultRows()
{
    using enum ToolOutcome;
    return {
        {"Missing", "", Shown, QString(), ""},
        {"Aborts", "print partial\\n\nabort\nprint never\\n", Shown, QStringLiteral("partial\n"),
         ""},
        {"Hangs", "hang", GivesUp, QString(), ""},
        // Ended by its output limit just past the capacity: refused as any report that large.
        {"HundredMegabytes", "repeat 104857600 x", Fails, QString(), "Text exceeds memo capacity"},
        // Deaf to TERM and still writing when the wait gives up.
        {"WritesPastTheWait", "ignore-term\nloop\nprint line\\n\nsleep 10", GivesUp, QString(), ""},
    };
}

void PrintTo(const ToolFaultRow& row, std::ostream* out)
{
    *out << row.label;
}

class ToolFault : public test::BadInputTest, public ::testing::WithParamInterface<ToolFaultRow> {
protected:
    void SetUp() override
    {
        BadInputTest::SetUp();
        // A process a tool started that outlives it comes to this test, not to init.
        ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        previous = test::writeJpeg(photos.file("a-previous.jpg"), {.width = 30, .height = 20});
        target = test::writeJpeg(photos.file("b-target.jpg"), {.width = 12, .height = 10});
        open(previous);
        ASSERT_EQ(memo(), reportFor(previous));
        ASSERT_EQ(FileList->size(), 2u);
        // A second wait of its own: long enough for 100 MB to be written, bounded all the same.
        form1.setReportWait({100ms, 30});
    }

    void showTarget()
    {
        const std::ptrdiff_t at =
            std::find(FileList->begin(), FileList->end(), target) - FileList->begin();
        if (at > FileIndex)
            forward();
        else
            back();
    }

    std::string previous;
    std::string target;
};

TEST_P(ToolFault, ProgramGoesOnAndLeavesNothingBehind)
{
    const ToolFaultRow& row = GetParam();
    if (row.script.empty())
        withoutJheadOnPath();
    else
        useFakeJhead(row.script);

    QElapsedTimer clock;
    clock.start();
    showTarget();

    switch (row.outcome) {
    case ToolOutcome::Shown:
        EXPECT_TRUE(takeReports().isEmpty());
        EXPECT_EQ(memo(), row.memo);
        EXPECT_EQ(form1.currentFile(), target);
        EXPECT_EQ(form1.Image1->pictureSize(), QSize(12, 10));
        break;
    case ToolOutcome::GivesUp:
        EXPECT_GE(clock.elapsed(), 30 * 100) << "every test of the wait was made";
        EXPECT_TRUE(takeReports().isEmpty()) << "a give-up is silent";
        EXPECT_EQ(memo(), reportFor(previous));
        EXPECT_EQ(form1.Label1->text(), QStringLiteral("a-previous.jpg"));
        EXPECT_EQ(form1.currentFile(), previous);
        break;
    case ToolOutcome::Fails:
        EXPECT_EQ(takeReports(), QStringList{message(row.failure)});
        EXPECT_TRUE(memo().isEmpty());
        EXPECT_EQ(form1.Label1->text(), QStringLiteral("b-target.jpg"));
        EXPECT_EQ(form1.currentFile(), previous) << "the picture shown before stays";
        break;
    }

    // The tools are this test's children, and any process of theirs that outlived its parent
    // became one too: once none runs, nothing is left that could still write a report.
    EXPECT_TRUE(test::waitUntil([] { return test::runningChildren().empty(); }, 10s))
        << "a tool left running";
    EXPECT_TRUE(test::folderEntries(reportFolder.path()).empty()) << "no report file left behind";

    // The program goes on: the next file shows normally with a working tool.
    useEchoingJhead();
    open(previous);
    EXPECT_EQ(memo(), reportFor(previous));
    EXPECT_TRUE(takeReports().isEmpty());
}

std::string rowLabel(const ::testing::TestParamInfo<ToolFaultRow>& info)
{
    return info.param.label;
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolFault, ::testing::ValuesIn(toolFaultRows()), rowLabel);

} // namespace
} // namespace orvanta
