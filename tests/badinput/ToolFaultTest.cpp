// jhead missing, crashing, hanging or flooding: the program waits as long as it says it will,
// tells the user only what the rules say, and leaves no process and no report file behind.

#include <csignal>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "badinput/BadInputFixture.h"
#include "report/ReportTestSupport.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;

enum class ToolOutcome { Shown, GivesUp, Fails };

struct ToolFaultRow {
    const char* label;
    std::string script; // the fake jhead's body; empty: no jhead anywhere on PATH
    ToolOutcome outcome;
    QString memo;        // when shown
    std::string failure; // when it fails
};

std::vector<ToolFaultRow> toolFaultRows()
{
    using enum ToolOutcome;
    return {
        {"Missing", "", Shown, QString(), ""},
        {"Aborts", "echo partial; kill -ABRT $$; echo never", Shown, QStringLiteral("partial\n"),
         ""},
        // The tool leaves a child of its own running too: the whole group must go.
        {"Hangs", "sleep 1000 & echo $! >> \"$PIDS\"; echo $$ >> \"$PIDS\"; exec sleep 1000",
         GivesUp, QString(), ""},
        {"HundredMegabytes", "head -c 104857600 /dev/zero | tr '\\000' x", Fails, QString(),
         "Text exceeds memo capacity"},
        // Deaf to TERM and still writing when the wait gives up.
        {"WritesPastTheWait",
         "trap '' TERM; echo $$ >> \"$PIDS\"; while :; do echo line; sleep 0.01; done", GivesUp,
         QString(), ""},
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
        previous = test::writeJpeg(photos.file("a-previous.jpg"), {.width = 30, .height = 20});
        target = test::writeJpeg(photos.file("b-target.jpg"), {.width = 12, .height = 10});
        pids = tools.file("pids");
        ::setenv("PIDS", pids.c_str(), 1);
        open(previous);
        ASSERT_EQ(memo(), reportFor(previous));
        ASSERT_EQ(FileList->size(), 2u);
        // A second wait of its own: long enough for 100 MB to be written, bounded all the same.
        form1.setReportWait({100ms, 30});
    }

    void TearDown() override
    {
        ::unsetenv("PIDS");
        BadInputTest::TearDown();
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

    std::vector<pid_t> recordedProcesses() const
    {
        std::vector<pid_t> found;
        std::ifstream in(pids);
        for (pid_t pid = 0; in >> pid;)
            found.push_back(pid);
        return found;
    }

    std::string previous;
    std::string target;
    std::string pids;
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

    const std::vector<pid_t> started = recordedProcesses();
    for (const pid_t pid : started)
        EXPECT_TRUE(test::waitUntil([&] { return test::processEnded(pid); }, 10s))
            << "process " << pid << " left running";
    // Killed with its leader, a member may still be on its way out for a moment.
    if (!started.empty())
        EXPECT_TRUE(test::waitUntil([&] { return test::liveGroupMembers(started.back()).empty(); }))
            << "the tool's group is gone";
    EXPECT_TRUE(test::folderEntries(reportFolder.path()).empty());
    std::this_thread::sleep_for(200ms); // a tool that outlived the wait would write now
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
