/*
 * Starts real shell scripts through ChildProcess and checks how they are started, watched and
 * cleaned up. Each test makes a scratch folder, writes a script there and constructs a
 * ChildProcess with the program, its arguments and a descriptor for standard output, or -1 for
 * none. It then polls finished() and looks at the output file or the process table. Snapshots of
 * the child processes have to be taken before the construction, as the new process is found by
 * comparison.
 */
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/ChildProcess.h"
#include "support/JpegWriter.h"
#include "support/Processes.h"
#include "support/TestFiles.h"

namespace orvanta {
namespace {

/** A file the child writes its standard output to. */
class OutputFile {
public:
    // O_CLOEXEC keeps this descriptor number from staying open in a started program, which has its
    // own copy as standard output. The constructor checks with EXPECT because ASSERT returns from
    // the function, which a constructor does not allow.
    explicit OutputFile(std::string path)
        : path_(std::move(path))
        , fd_(::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600))
    {
        EXPECT_GE(fd_, 0);
    }
    ~OutputFile() { ::close(fd_); }
    // A copy would close the same descriptor a second time, perhaps after the number had gone to
    // another file.
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    int fd() const { return fd_; }
    // Reads through the path, since the descriptor is open for writing only.
    std::string bytes() const { return test::fileBytes(path_); }

private:
    // Has to stay before fd_: members are initialized in the order of declaration, and fd_ opens
    // path_.
    std::string path_;
    int fd_;
};

// Polls, since finished() does not block. False means that waitUntil gave up first.
bool waitFinished(ChildProcess& child)
{
    return test::waitUntil([&] { return child.finished(); });
}

TEST(ChildProcessTest, FinishedOnlyOnceTheProgramHasEnded)
{
    const test::ScratchFolder scratch;
    const std::string go = scratch.file("go");
    // The script loops until the file "go" exists, so it cannot end during the twenty looks,
    // however slow the machine is. Its exit status of 3 shows that a failing program counts as
    // finished too.
    const auto program = test::writeScript(
        scratch.file("tool"), "while [ ! -e '" + go + "' ]; do sleep 0.01; done\nexit 3");
    const std::vector<pid_t> before = test::childProcesses();
    ChildProcess child(program, {}, -1);
    const pid_t pid = test::newChild(before);
    ASSERT_GT(pid, 0) << "not started";
    for (int look = 0; look < 20; ++look)
        EXPECT_FALSE(child.finished()) << "look " << look;
    test::writeFile(go, "");
    EXPECT_TRUE(waitFinished(child));
    EXPECT_TRUE(child.finished()) << "stays finished once reaped";
    EXPECT_TRUE(test::processEnded(pid));
}

// The name becomes part of the test's name, where GoogleTest takes only letters, digits and
// underscores.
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
    // The content is a valid script, so the missing execute bit alone stops it. The folder has
    // execute bits and must fail for being a folder.
    ASSERT_EQ(::chmod(scratch.file("plain").c_str(), 0644), 0);
    ASSERT_EQ(::mkdir(scratch.file("folder").c_str(), 0755), 0);
    OutputFile out(scratch.file("out"));
    const std::vector<pid_t> before = test::childProcesses();
    ChildProcess child(scratch.file(GetParam().program), {}, out.fd());
    EXPECT_EQ(test::newChild(before), -1) << "a process was started";
    EXPECT_TRUE(child.finished());
    // With nothing started, stop() has no process to end and must simply return.
    child.stop();
    EXPECT_EQ(out.bytes(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, UnstartableProgramTest,
                         ::testing::Values(UnstartableCase{"Missing", "missing"},
                                           UnstartableCase{"NotExecutable", "plain"},
                                           UnstartableCase{"Folder", "folder"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The script leaves a sleep in the background and ends at once. Reaching finished() must end the
// rest of the process group too, whose number is the program's own pid.
TEST(ChildProcessTest, FinishedKillsWhatTheProgramLeftRunning)
{
    const test::ScratchFolder scratch;
    const std::string sleeperFile = scratch.file("sleeper");
    const auto program =
        test::writeScript(scratch.file("leave"), "sleep 1000 &\necho $! > '" + sleeperFile + "'");
    const std::vector<pid_t> before = test::childProcesses();
    ChildProcess child(program, {}, -1);
    const pid_t group = test::newChild(before);
    ASSERT_GT(group, 0) << "not started";
    ASSERT_TRUE(waitFinished(child));
    // The script writes this file before it ends, so the pid is complete once the child has
    // finished.
    const pid_t sleeper = std::stoi(test::fileBytes(sleeperFile));
    // Waits because a killed process may remain in the process table until its new parent reaps
    // it.
    EXPECT_TRUE(test::waitUntil([&] { return test::processEnded(sleeper); }));
    EXPECT_TRUE(test::waitUntil([&] { return test::liveGroupMembers(group).empty(); }));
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
    // The character '\0' adds one byte, where the literal "\0" would add none. The arguments "a b"
    // and "" give "2\n", "a b", NUL, NUL.
    for (const auto& arg : args)
        text += arg + '\0';
    return text;
}

class ArgumentTest : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(ArgumentTest, ChildGetsExactlyTheBytes)
{
    const test::ScratchFolder scratch;
    // A NUL cannot occur inside an argument, so it ends each one without doubt, even one with a
    // line break in it. The blank in the script's own name tests the program path as well.
    const auto program =
        test::writeScript(scratch.file("echo args"),
                          "printf '%s\\n' \"$#\"\nfor a; do printf '%s\\000' \"$a\"; done");
    // A copy, as the parameter is const. The changed list serves both as the child's arguments and
    // as the expected output.
    std::vector<std::string> args = GetParam().args;
    // "@" stands for the scratch folder, so a shell that ran "$(touch @/pwned)" would show.
    for (auto& arg : args)
        if (const auto at = arg.find('@'); at != std::string::npos)
            arg.replace(at, 1, scratch.path());
    OutputFile out(scratch.file("out"));
    ChildProcess child(program, args, out.fd());
    ASSERT_TRUE(waitFinished(child));
    EXPECT_EQ(out.bytes(), expectedEcho(args));
    EXPECT_NE(::access(scratch.file("pwned").c_str(), F_OK), 0) << "a shell ran the argument";
}

// "Empty" and "None" differ in the count line, 1 against 0; an empty argument must not be dropped.
// "NonUtf8" holds bytes that a conversion through Unicode text would change.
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
    ASSERT_TRUE(waitFinished(child));
    EXPECT_EQ(out.bytes(), GetParam().stdoutBytes);
}

// Standard error must not mix into the file, and standard input must be at its end from the start:
// cat then returns at once and read fails, which prints "eof". With an inherited terminal both
// would wait for typing.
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
