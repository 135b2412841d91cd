#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

/** A file the child writes its standard output to. */
class OutputFile {
public:
    explicit OutputFile(std::string path)
        : path_(std::move(path))
        , fd_(::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600))
    {
        EXPECT_GE(fd_, 0);
    }
    ~OutputFile() { ::close(fd_); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    int fd() const { return fd_; }
    std::string bytes() const { return test::fileBytes(path_); }

private:
    std::string path_;
    int fd_;
};

bool waitFinished(ChildProcess& child)
{
    return test::waitUntil([&] { return child.finished(); });
}

TEST(ChildProcessTest, FinishedOnlyOnceTheProgramHasEnded)
{
    const test::ScratchFolder scratch;
    const std::string go = scratch.file("go");
    const auto program = test::writeScript(
        scratch.file("tool"), "while [ ! -e '" + go + "' ]; do sleep 0.01; done\nexit 3");
    ChildProcess child(program, {}, -1);
    ASSERT_TRUE(child.started());
    EXPECT_GT(child.pid(), 0);
    for (int look = 0; look < 20; ++look)
        EXPECT_FALSE(child.finished()) << "look " << look;
    test::writeFile(go, "");
    EXPECT_TRUE(waitFinished(child));
    EXPECT_TRUE(child.finished()) << "stays finished once reaped";
    EXPECT_TRUE(test::processEnded(child.pid()));
}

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

TEST(ChildProcessTest, EndIsToldOnceAndTheProgramReapedWithoutAsking)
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

TEST(ChildProcessTest, ManyProgramsThatEndLeaveNoZombie)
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

struct UnstartableCase {
    const char* name;
    const char* program;
};

void PrintTo(const UnstartableCase& c, std::ostream* os)
{
    *os << c.name;
}

class UnstartableProgramTest : public ::testing::TestWithParam<UnstartableCase> {};

TEST_P(UnstartableProgramTest, IsNotStartedAndFinished)
{
    const test::ScratchFolder scratch;
    test::writeFile(scratch.file("plain"), "#!/bin/sh\necho hi\n");
    ASSERT_EQ(::chmod(scratch.file("plain").c_str(), 0644), 0);
    ASSERT_EQ(::mkdir(scratch.file("folder").c_str(), 0755), 0);
    OutputFile out(scratch.file("out"));
    ChildProcess child(scratch.file(GetParam().program), {}, out.fd());
    EXPECT_FALSE(child.started());
    EXPECT_EQ(child.pid(), -1);
    EXPECT_TRUE(child.finished());
    child.stop();
    EXPECT_EQ(out.bytes(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, UnstartableProgramTest,
                         ::testing::Values(UnstartableCase{"Missing", "missing"},
                                           UnstartableCase{"NotExecutable", "plain"},
                                           UnstartableCase{"Folder", "folder"}),
                         [](const auto& info) { return std::string(info.param.name); });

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
TEST(ChildProcessTest, FinishLetGoEndsWhatStillRunsWithoutTheEventLoop)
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

TEST(ChildProcessTest, FinishedKillsWhatTheProgramLeftRunning)
{
    const test::ScratchFolder scratch;
    const std::string sleeperFile = scratch.file("sleeper");
    const auto program =
        test::writeScript(scratch.file("leave"), "sleep 1000 &\necho $! > '" + sleeperFile + "'");
    ChildProcess child(program, {}, -1);
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(waitFinished(child));
    const pid_t sleeper = std::stoi(test::fileBytes(sleeperFile));
    EXPECT_TRUE(test::waitUntil([&] { return test::processEnded(sleeper); }));
    EXPECT_TRUE(test::waitUntil([&] { return test::liveGroupMembers(child.pid()).empty(); }));
}

struct ArgumentCase {
    const char* name;
    std::vector<std::string> args;
};

void PrintTo(const ArgumentCase& c, std::ostream* os)
{
    *os << c.name;
}

/** "$#" on one line, then every argument followed by a NUL byte. */
std::string expectedEcho(const std::vector<std::string>& args)
{
    std::string text = std::to_string(args.size()) + "\n";
    for (const auto& arg : args)
        text += arg + '\0';
    return text;
}

class ArgumentTest : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(ArgumentTest, ChildGetsExactlyTheBytes)
{
    const test::ScratchFolder scratch;
    const auto program =
        test::writeScript(scratch.file("echo args"),
                          "printf '%s\\n' \"$#\"\nfor a; do printf '%s\\000' \"$a\"; done");
    std::vector<std::string> args = GetParam().args;
    // "@" stands for the scratch folder, so a shell that ran "$(touch @/pwned)" would show.
    for (auto& arg : args)
        if (const auto at = arg.find('@'); at != std::string::npos)
            arg.replace(at, 1, scratch.path());
    OutputFile out(scratch.file("out"));
    ChildProcess child(program, args, out.fd());
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(waitFinished(child));
    EXPECT_EQ(out.bytes(), expectedEcho(args));
    EXPECT_NE(::access(scratch.file("pwned").c_str(), F_OK), 0) << "a shell ran the argument";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentTest,
    ::testing::Values(ArgumentCase{"None", {}}, ArgumentCase{"Plain", {"photo.jpg"}},
                      ArgumentCase{"Blanks", {"my  holiday photo.jpg"}},
                      ArgumentCase{"Quotes", {"it's \"quoted\".jpg"}},
                      ArgumentCase{"CommandSubstitution", {"$(touch @/pwned).jpg"}},
                      ArgumentCase{"Backticks", {"`touch @/pwned`.jpg"}},
                      ArgumentCase{"Newline", {"two\nlines.jpg"}},
                      ArgumentCase{"LeadingDash", {"-v.jpg"}}, ArgumentCase{"Glob", {"*"}},
                      ArgumentCase{"NonUtf8", {"caf\xe9-\xff\xfe.jpg"}},
                      ArgumentCase{"Empty", {""}},
                      ArgumentCase{"Several", {"a b", "", "-c", "d\ne"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct StreamCase {
    const char* name;
    const char* script;
    const char* stdoutBytes;
};

void PrintTo(const StreamCase& c, std::ostream* os)
{
    *os << c.name;
}

class StreamTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StreamTest, OnlyStandardOutputLandsInTheFile)
{
    const test::ScratchFolder scratch;
    const auto program = test::writeScript(scratch.file("tool"), GetParam().script);
    OutputFile out(scratch.file("out"));
    ChildProcess child(program, {}, out.fd());
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(waitFinished(child));
    EXPECT_EQ(out.bytes(), GetParam().stdoutBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StreamTest,
    ::testing::Values(StreamCase{"StdoutKept", "echo out", "out\n"},
                      StreamCase{"StderrDropped", "echo out\necho err >&2\necho more",
                                 "out\nmore\n"},
                      StreamCase{"StdinIsEmpty", "cat\necho end", "end\n"},
                      StreamCase{"StdinReadsNothing", "read line || echo eof", "eof\n"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace orvanta
