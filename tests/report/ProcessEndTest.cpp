// A child process's end is an event: told by the kernel, reaped at once from the event loop,
// and a stop that never blocks the window's thread, whoever lets the process go.

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QSignalSpy>

#include "ReportTestSupport.h"
#include "platform/ChildProcess.h"
#include "support/JpegWriter.h"
#include "support/TestFiles.h"

namespace orvanta {
namespace {

/** Lets the event loop run a while, without waiting for anything in particular. */
void turnTheEventLoop()
{
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
}

/** Gone from the process table: ended and reaped, not a zombie waiting for someone to look. */
bool reaped(pid_t pid)
{
    return !test::processState(pid).has_value();
}

TEST(ProcessEndTest, EndIsToldOnceAndTheProgramReapedWithoutAsking)
{
    const test::ScratchFolder scratch;
    const std::string go = scratch.file("go");
    const auto program =
        test::writeScript(scratch.file("tool"), "while [ ! -e '" + go + "' ]; do sleep 0.01; done");
    ChildProcess child(program, {}, -1);
    ASSERT_TRUE(child.started());
    QSignalSpy ended(&child, &ChildProcess::ended);
    turnTheEventLoop();
    EXPECT_EQ(ended.count(), 0) << "told before the program ended";

    test::writeFile(go, "");
    // Only the event loop runs: nobody calls finished() or waits for the process.
    EXPECT_TRUE(test::waitUntil([&] { return reaped(child.pid()); }));
    EXPECT_TRUE(test::waitUntil([&] { return ended.count() > 0; }));
    turnTheEventLoop();
    EXPECT_EQ(ended.count(), 1);
    EXPECT_TRUE(child.finished());
}

TEST(ProcessEndTest, ManyProgramsThatEndLeaveNoZombie)
{
    const test::ScratchFolder scratch;
    const auto program = test::writeScript(scratch.file("quick"), "exit 0");
    std::vector<std::unique_ptr<ChildProcess>> children;
    for (int n = 0; n < 40; ++n) {
        children.push_back(std::make_unique<ChildProcess>(program, Paths{}, -1));
        ASSERT_TRUE(children.back()->started());
    }
    for (const auto& child : children)
        EXPECT_TRUE(test::waitUntil([&] { return reaped(child->pid()); })) << child->pid();
}

enum class Listener { BeforeTheEnd, AfterTheEnd, NeverStarted };

class WhenEndedTest : public ::testing::TestWithParam<Listener> {};

TEST_P(WhenEndedTest, CallsBackOnceWheneverItIsAsked)
{
    const test::ScratchFolder scratch;
    const auto program = test::writeScript(scratch.file("quick"), "exit 0");
    const bool starts = GetParam() != Listener::NeverStarted;
    ChildProcess child(starts ? program : scratch.file("missing"), {}, -1);
    ASSERT_EQ(child.started(), starts);
    if (GetParam() == Listener::AfterTheEnd) {
        QSignalSpy ended(&child, &ChildProcess::ended);
        ASSERT_TRUE(test::waitUntil([&] { return ended.count() > 0; }));
    }
    QObject context;
    int calls = 0;
    child.whenEnded(&context, [&] { ++calls; });
    EXPECT_TRUE(test::waitUntil([&] { return calls > 0; }));
    turnTheEventLoop();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(child.finished());
}

TEST_P(WhenEndedTest, IsDroppedWhenTheContextGoesFirst)
{
    const test::ScratchFolder scratch;
    const auto program = test::writeScript(scratch.file("quick"), "exit 0");
    ChildProcess child(GetParam() != Listener::NeverStarted ? program : scratch.file("missing"), {},
                       -1);
    if (GetParam() == Listener::AfterTheEnd) {
        QSignalSpy ended(&child, &ChildProcess::ended);
        ASSERT_TRUE(test::waitUntil([&] { return ended.count() > 0; }));
    }
    int calls = 0;
    {
        QObject context;
        child.whenEnded(&context, [&] { ++calls; });
    }
    EXPECT_TRUE(test::waitUntil([&] { return child.finished(); }));
    turnTheEventLoop();
    EXPECT_EQ(calls, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, WhenEndedTest,
                         ::testing::Values(Listener::BeforeTheEnd, Listener::AfterTheEnd,
                                           Listener::NeverStarted),
                         [](const auto& info) {
                             switch (info.param) {
                             case Listener::BeforeTheEnd:
                                 return "BeforeTheEnd";
                             case Listener::AfterTheEnd:
                                 return "AfterTheEnd";
                             case Listener::NeverStarted:
                                 return "NeverStarted";
                             }
                             return "";
                         });

struct StopCase {
    const char* name;
    bool ignoresTerm;
    bool byDestructor;
};

void PrintTo(const StopCase& c, std::ostream* os)
{
    *os << c.name;
}

/** A program that starts a sleeper in its own group, notes the sleeper's pid, then waits. */
std::string hangingProgram(const test::ScratchFolder& scratch, bool ignoresTerm)
{
    const std::string sleeperFile = scratch.file("sleeper");
    return test::writeScript(scratch.file("hang"), std::string(ignoresTerm ? "trap '' TERM" : "") +
                                                       "\nsleep 1000 &\necho $! > '" + sleeperFile +
                                                       ".tmp'\nmv '" + sleeperFile + ".tmp' '" +
                                                       sleeperFile + "'\nwait");
}

pid_t awaitSleeper(const test::ScratchFolder& scratch)
{
    const std::string sleeperFile = scratch.file("sleeper");
    if (!test::waitUntil([&] { return !test::fileBytes(sleeperFile).empty(); }))
        return -1;
    return std::stoi(test::fileBytes(sleeperFile));
}

class StopTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopTest, ReturnsAtOnceAndLeavesNoProcessOfTheGroup)
{
    const test::ScratchFolder scratch;
    const bool ignoresTerm = GetParam().ignoresTerm;
    const int letGoBefore = ChildProcess::letGoRunning();
    pid_t group = -1;
    pid_t sleeper = -1;
    {
        ChildProcess child(hangingProgram(scratch, ignoresTerm), {}, -1);
        ASSERT_TRUE(child.started());
        group = child.pid();
        sleeper = awaitSleeper(scratch);
        ASSERT_GT(sleeper, 0);
        const auto sleeperState = test::processState(sleeper);
        ASSERT_TRUE(sleeperState);
        EXPECT_EQ(sleeperState->group, group) << "the sleeper shares the tool's group";
        EXPECT_FALSE(child.finished());
        if (!GetParam().byDestructor) {
            child.stop();
            // Deaf to TERM, it can end only by the kill that the event loop sends later.
            if (ignoresTerm)
                EXPECT_FALSE(child.finished()) << "stop() waited for the program";
            EXPECT_TRUE(test::waitUntil([&] { return child.finished(); }));
        }
    }
    if (GetParam().byDestructor && ignoresTerm) {
        EXPECT_TRUE(test::isRunning(test::processState(group))) << "the destructor waited";
        EXPECT_EQ(ChildProcess::letGoRunning(), letGoBefore + 1);
    }
    EXPECT_TRUE(test::waitUntil([&] { return test::liveGroupMembers(group).empty(); }));
    EXPECT_TRUE(test::waitUntil([&] { return reaped(group); }));
    EXPECT_TRUE(test::processEnded(sleeper));
    EXPECT_TRUE(test::waitUntil([&] { return ChildProcess::letGoRunning() == letGoBefore; }));
}

INSTANTIATE_TEST_SUITE_P(Cases, StopTest,
                         ::testing::Values(StopCase{"Stop", false, false},
                                           StopCase{"Destructor", false, true},
                                           StopCase{"StopIgnoringTerm", true, false},
                                           StopCase{"DestructorIgnoringTerm", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// At program exit there is no event loop left to finish what was let go.
TEST(ProcessEndTest, FinishLetGoEndsWhatStillRunsWithoutTheEventLoop)
{
    const test::ScratchFolder scratch;
    const int letGoBefore = ChildProcess::letGoRunning();
    pid_t group = -1;
    {
        ChildProcess child(hangingProgram(scratch, true), {}, -1);
        ASSERT_TRUE(child.started());
        group = child.pid();
        ASSERT_GT(awaitSleeper(scratch), 0);
    }
    ASSERT_EQ(ChildProcess::letGoRunning(), letGoBefore + 1);

    ChildProcess::finishLetGo();

    EXPECT_EQ(ChildProcess::letGoRunning(), 0);
    EXPECT_TRUE(reaped(group));
    EXPECT_TRUE(test::waitUntil([&] { return test::liveGroupMembers(group).empty(); }));
}

} // namespace
} // namespace orvanta
