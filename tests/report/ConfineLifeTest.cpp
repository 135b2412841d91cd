// What orvanta-confine does around the tool rather than to it: the tool dies with the process
// that started it, the switch for packagers names each refused call without changing what the
// tool sees, and the program's memory is closed to a tool that Landlock does not confine.

#include <csignal>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <linux/capability.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/Dumpability.h"
#include "report/ReportRun.h"
#include "support/ConfinedRun.h"
#include "support/JpegWriter.h"
#include "support/Listeners.h"
#include "support/Processes.h"
#include "support/TestFiles.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using test::Outcome;

/** Orphans of the processes this one starts are handed to it, so it can see how they end. */
class Subreaper {
public:
    Subreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0); }
    ~Subreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0); }
    Subreaper(const Subreaper&) = delete;
    Subreaper& operator=(const Subreaper&) = delete;
};

std::vector<pid_t> childrenOf(pid_t parent)
{
    std::vector<pid_t> children;
    const std::string listed = test::fileBytes("/proc/" + std::to_string(parent) + "/task/" +
                                               std::to_string(parent) + "/children");
    std::size_t at = 0;
    while (at < listed.size()) {
        const std::size_t end = listed.find(' ', at);
        children.push_back(static_cast<pid_t>(std::stol(listed.substr(at, end - at))));
        at = end == std::string::npos ? listed.size() : end + 1;
    }
    return children;
}

/** `pid` and every process below it. */
std::vector<pid_t> processTree(pid_t pid)
{
    std::vector<pid_t> tree = {pid};
    for (std::size_t n = 0; n < tree.size(); ++n)
        for (const pid_t child : childrenOf(tree[n]))
            tree.push_back(child);
    return tree;
}

class OrphanedTool : public ::testing::TestWithParam<bool> {};

// The program may end by SIGKILL or a crash, which no code of its own sees: a shell stands in for
// it and is killed once the tool runs. Whatever the tool was, it must not go on running.
TEST_P(OrphanedTool, IsKilledWhenTheProcessThatStartedItDies)
{
    const bool namingRefusals = GetParam();
    const test::ScopedEnvironment log("ORVANTA_CONFINE_LOG",
                                      namingRefusals ? std::optional<std::string>("1") : std::nullopt);
    const test::ScratchFolder scratch;
    const std::string tool = test::writeStandIn(scratch.file("jhead"), "print started\\n\nhang\n");
    const std::string picture = test::writeJpeg(scratch.file("a.jpg"));
    const std::string report = scratch.file("report.txt");
    const Subreaper subreaper;
    const pid_t parent = test::startProgram({"/bin/sh", "-c", "\"$@\" > \"$0\" & wait", report,
                                             ORVANTA_CONFINER,
                                             "--output-limit=" + std::to_string(kReportLimit),
                                             "--", tool, picture},
                                            scratch.file("shell.txt"));
    ASSERT_GT(parent, 0);
    ASSERT_TRUE(test::waitUntil([&] { return test::fileBytes(report) == "started\n"; }, 30s));

    const std::vector<pid_t> tree = processTree(parent);
    // The launcher, and the keeper's child where refusals are named.
    ASSERT_EQ(tree.size(), namingRefusals ? 3U : 2U);
    ::kill(parent, SIGKILL);
    std::set<pid_t> running(tree.begin(), tree.end());
    const bool allEnded = test::waitUntil(
        [&] {
            int status = 0;
            for (pid_t pid; (pid = ::waitpid(-1, &status, WNOHANG)) > 0;) {
                running.erase(pid);
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
                    << pid << " status " << status;
            }
            return running.empty();
        },
        30s);
    EXPECT_TRUE(allEnded) << running.size() << " still running";
    for (const pid_t pid : running)
        ::kill(pid, SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(Parents, OrphanedTool, ::testing::Bool(),
                         [](const auto& info) {
                             return info.param ? "NamingRefusals" : "ByDefault";
                         });

struct NamedCase {
    const char* what;
    const char* said; // the probe's line, the same with the switch as without
    const char* call; // the name the launcher gives
};

void PrintTo(const NamedCase& c, std::ostream* out)
{
    *out << c.what;
}

class NamedRefusals : public ::testing::TestWithParam<NamedCase> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(::mkdir(pictures.c_str(), 0700), 0);
        tool = test::copyProgram(ORVANTA_PROBE, scratch.file("jhead"));
        ASSERT_NO_FATAL_FAILURE(listeners.open());
    }

    Outcome runProbe(const std::string& what, int abi)
    {
        const std::string picture = pictures + "/" + listeners.pictureName(what);
        test::writeJpeg(picture);
        return test::runConfined({"--output-limit=" + std::to_string(kReportLimit),
                                  test::landlockAbiOption(abi), "--", tool, picture},
                                 scratch.file("report.txt"), scratch.file("errors.txt"));
    }

    test::ScratchFolder scratch;
    std::string pictures = scratch.file("pictures");
    std::string tool;
    test::Listeners listeners;
};

TEST_P(NamedRefusals, AreNamedUnderTheSwitchAndRefusedAsWithoutIt)
{
    const NamedCase& c = GetParam();
    const std::string said = std::string(c.what) + ": " + c.said + "\n";
    for (const int abi : {test::landlockAbi(), 0}) {
        SCOPED_TRACE("Landlock ABI " + std::to_string(abi));
        const Outcome silent = runProbe(c.what, abi);
        EXPECT_EQ(silent.output, said);
        EXPECT_EQ(silent.errors, "") << "nothing changes by default";

        const test::ScopedEnvironment log("ORVANTA_CONFINE_LOG", "1");
        const Outcome named = runProbe(c.what, abi);
        EXPECT_EQ(named.output, said);
        EXPECT_EQ(named.status, silent.status);
        const std::string line = std::string("orvanta-confine: refused ") + c.call + "(";
        EXPECT_EQ(named.errors.substr(0, line.size()), line) << named.errors;
        EXPECT_EQ(std::count(named.errors.begin(), named.errors.end(), '\n'), 1) << named.errors;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, NamedRefusals,
    ::testing::Values(NamedCase{"lease-picture", "refused EPERM", "fcntl"},
                      NamedCase{"lock-picture", "refused EPERM", "fcntl"},
                      NamedCase{"open-folder", "refused EPERM", "openat"},
                      NamedCase{"connect-tcp", "refused EPERM", "socket"},
                      NamedCase{"fork", "refused EPERM", "clone"},
                      NamedCase{"exec-shell", "refused ENOSYS", "execve"}),
    [](const auto& info) {
        std::string name = info.param.what;
        std::erase(name, '-');
        return name;
    });

/**
 * Drops this thread's capabilities, which are the main thread's and so the process's as /proc
 * checks them: started by root, a test process would otherwise be closed to the capability-less
 * tool by capabilities alone, and show nothing of what the program's own setting does.
 */
void dropOwnCapabilities()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    ASSERT_EQ(::syscall(SYS_capset, &header, none), 0);
}

TEST(ProgramMemory, IsClosedToAToolThatLandlockDoesNotConfine)
{
    const std::string yama = test::fileBytes("/proc/sys/kernel/yama/ptrace_scope");
    if (!yama.empty() && yama != "0\n")
        GTEST_SKIP() << "Yama closes every process to its children here";
    ASSERT_NO_FATAL_FAILURE(dropOwnCapabilities());
    const test::ScratchFolder scratch;
    ASSERT_EQ(::mkdir(scratch.file("pictures").c_str(), 0700), 0);
    const std::string tool = test::copyProgram(ORVANTA_PROBE, scratch.file("jhead"));
    const test::Listeners noListeners;
    for (const bool closed : {false, true}) {
        std::optional<NotDumpable> notDumpable;
        if (closed)
            notDumpable.emplace();
        for (const char* what : {"read-program-memory", "read-program-environment"}) {
            SCOPED_TRACE(std::string(what) + (closed ? " closed" : " open"));
            const std::string picture =
                scratch.file("pictures/" + noListeners.pictureName(what));
            test::writeJpeg(picture);
            const Outcome outcome = test::runConfined(
                {"--output-limit=" + std::to_string(kReportLimit), "--landlock-abi=0", "--",
                 tool, picture},
                scratch.file("report.txt"));
            EXPECT_EQ(outcome.output,
                      std::string(what) + (closed ? ": refused EACCES\n" : ": done\n"));
        }
    }
}

} // namespace
} // namespace orvanta
