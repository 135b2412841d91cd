// A child process's end is an event: told by the kernel, reaped at once from the event loop,
// and a stop that never blocks the window's thread, whoever lets the process go.

#include <cerrno>
#include <cstddef>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

#include "platform/ChildProcess.h"
#include "support/DisabledTest.h"
#include "support/JpegWriter.h"
#include "support/Processes.h"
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
    int calls = 0;
    const std::vector<pid_t> before = test::childProcesses();
    ChildProcess child(program, {}, -1, -1, [&] { ++calls; });
    const pid_t pid = test::newChild(before);
    ASSERT_GT(pid, 0) << "not started";
    turnTheEventLoop();
    EXPECT_EQ(calls, 0) << "told before the program ended";

    test::writeFile(go, "");
    // Only the event loop runs: nobody calls finished() or waits for the process.
    EXPECT_TRUE(test::waitUntil([&] { return reaped(pid); }));
    EXPECT_EQ(calls, 1) << "told as it was reaped";
    turnTheEventLoop();
    EXPECT_TRUE(child.finished());
    EXPECT_EQ(calls, 1);
}

TEST(ProcessEndTest, ManyProgramsThatEndLeaveNoZombie)
{
    const test::ScratchFolder scratch;
    const auto program = test::writeScript(scratch.file("quick"), "exit 0");
    std::vector<std::unique_ptr<ChildProcess>> children;
    std::vector<pid_t> pids;
    for (int n = 0; n < 40; ++n) {
        const std::vector<pid_t> before = test::childProcesses();
        children.push_back(std::make_unique<ChildProcess>(program, Paths{}, -1));
        pids.push_back(test::newChild(before));
        ASSERT_GT(pids.back(), 0) << "not started";
    }
    for (const pid_t pid : pids)
        EXPECT_TRUE(test::waitUntil([&] { return reaped(pid); })) << pid;
}

// Whoever reaps the program tells its end, once: the event loop, a look, or a stop that finds it
// ended; a program that never started has no end to tell.
/** Waits for the process to end without running the event loop, which would reap it. */
bool endsUnreaped(pid_t pid)
{
    for (int look = 0; look < 2000; ++look) {
        if (test::processEnded(pid))
            return !reaped(pid);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

enum class Reaper { EventLoop, Finished, Stop, NeverStarted };

class EndToldTest : public ::testing::TestWithParam<Reaper> {};

TEST_P(EndToldTest, OnceByWhoeverReapsIt)
{
    const test::ScratchFolder scratch;
    const auto program = test::writeScript(scratch.file("quick"), "exit 0");
    const bool starts = GetParam() != Reaper::NeverStarted;
    int calls = 0;
    const std::vector<pid_t> before = test::childProcesses();
    ChildProcess child(starts ? program : scratch.file("missing"), {}, -1, -1, [&] { ++calls; });
    const pid_t pid = test::newChild(before);
    ASSERT_EQ(pid > 0, starts);
    if (starts) {
        // Ended, and left unreaped until the reaper below looks: no event loop runs meanwhile.
        ASSERT_TRUE(endsUnreaped(pid));
        EXPECT_EQ(calls, 0);
    }
    switch (GetParam()) {
    case Reaper::EventLoop:
        EXPECT_TRUE(test::waitUntil([&] { return reaped(pid); }));
        break;
    case Reaper::Finished:
        EXPECT_TRUE(child.finished());
        break;
    case Reaper::Stop:
        child.stop();
        break;
    case Reaper::NeverStarted:
        break;
    }
    EXPECT_EQ(calls, starts ? 1 : 0);
    turnTheEventLoop();
    EXPECT_TRUE(child.finished());
    EXPECT_EQ(calls, starts ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, EndToldTest,
                         ::testing::Values(Reaper::EventLoop, Reaper::Finished, Reaper::Stop,
                                           Reaper::NeverStarted),
                         [](const auto& info) {
                             switch (info.param) {
                             case Reaper::EventLoop:
                                 return "EventLoop";
                             case Reaper::Finished:
                                 return "Finished";
                             case Reaper::Stop:
                                 return "Stop";
                             case Reaper::NeverStarted:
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

/** The sleeper's pid, where the program came as far as to start it; -1 otherwise. */
pid_t sleeperIfStarted(const test::ScratchFolder& scratch)
{
    const std::string noted = test::fileBytes(scratch.file("sleeper"));
    return noted.empty() ? -1 : std::stoi(noted);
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
        const std::vector<pid_t> before = test::childProcesses();
        ChildProcess child(hangingProgram(scratch, ignoresTerm), {}, -1);
        group = test::newChild(before);
        ASSERT_GT(group, 0) << "not started";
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

// A program let go while it runs is reaped by the keeper; whoever listened went with it.
TEST(ProcessEndTest, EndOfAProgramLetGoIsToldToNobody)
{
    const test::ScratchFolder scratch;
    const int letGoBefore = ChildProcess::letGoRunning();
    int calls = 0;
    pid_t group = -1;
    {
        const std::vector<pid_t> before = test::childProcesses();
        ChildProcess child(hangingProgram(scratch, false), {}, -1, -1, [&] { ++calls; });
        group = test::newChild(before);
        ASSERT_GT(group, 0) << "not started";
        ASSERT_GT(awaitSleeper(scratch), 0);
    }
    EXPECT_TRUE(test::waitUntil([&] { return reaped(group); }));
    EXPECT_TRUE(test::waitUntil([&] { return ChildProcess::letGoRunning() == letGoBefore; }));
    turnTheEventLoop();
    EXPECT_EQ(calls, 0);
}

// At program exit there is no event loop left to finish what was let go.
TEST(ProcessEndTest, FinishLetGoEndsWhatStillRunsWithoutTheEventLoop)
{
    const test::ScratchFolder scratch;
    const int letGoBefore = ChildProcess::letGoRunning();
    pid_t group = -1;
    {
        const std::vector<pid_t> before = test::childProcesses();
        ChildProcess child(hangingProgram(scratch, true), {}, -1);
        group = test::newChild(before);
        ASSERT_GT(group, 0) << "not started";
        ASSERT_GT(awaitSleeper(scratch), 0);
    }
    ASSERT_EQ(ChildProcess::letGoRunning(), letGoBefore + 1);

    ChildProcess::finishLetGo();

    EXPECT_EQ(ChildProcess::letGoRunning(), 0);
    EXPECT_TRUE(reaped(group));
    EXPECT_TRUE(test::waitUntil([&] { return test::liveGroupMembers(group).empty(); }));
}

// Where the kernel gives no pidfd (here refused as for want of a descriptor), nothing would tell
// the program's end: it is killed and reaped at once rather than left to run unwatched. Runs the
// test below in a child, since the refusal cannot be taken back.
TEST(ProcessEndTest, ProgramWhoseEndCannotBeWatchedIsKilledAtOnce)
{
    QProcess inside;
    inside.setProcessChannelMode(QProcess::MergedChannels);
    inside.start(QCoreApplication::applicationFilePath(),
                 test::disabledTestAlone("ProcessEndInside.DISABLED_WithoutAPidfd"));
    ASSERT_TRUE(inside.waitForFinished(60000));
    const std::string output = inside.readAll().toStdString();
    EXPECT_EQ(inside.exitCode(), 0) << output;
    EXPECT_TRUE(test::passedAlone(output)) << output;
}

/** From now on every pidfd_open of this process fails with EMFILE. */
void refusePidfds()
{
    sock_filter rules[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_pidfd_open, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EMFILE),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog filter{static_cast<unsigned short>(std::size(rules)), rules};
    ASSERT_EQ(::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0), 0);
    ASSERT_EQ(::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter), 0);
}

// Run only by the test above.
TEST(ProcessEndInside, DISABLED_WithoutAPidfd)
{
    ASSERT_NO_FATAL_FAILURE(refusePidfds());
    const test::ScratchFolder scratch;
    ASSERT_TRUE(test::childProcesses().empty()) << "this process runs alone";
    int calls = 0;
    ChildProcess child(hangingProgram(scratch, true), {}, -1, -1, [&] { ++calls; });
    EXPECT_TRUE(test::childProcesses().empty()) << "left running, or not reaped";
    EXPECT_TRUE(child.finished());
    // Killed with it, should it have come so far; the kernel takes a moment to tear it down.
    if (const pid_t sleeper = sleeperIfStarted(scratch); sleeper > 0)
        EXPECT_TRUE(test::waitUntil([&] { return test::processEnded(sleeper); }));
    EXPECT_EQ(calls, 0) << "told an end nobody watched";
}

} // namespace
} // namespace orvanta
