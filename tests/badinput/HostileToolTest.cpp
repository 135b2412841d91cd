// A hostile jhead (tests/standin/Probe.cpp) where the program looks for jhead first: whatever it
// tries beyond reading its picture and writing its report is refused or ends it, and the program
// shows what it would show for any report: the tool's own words, or "Text exceeds memo capacity"
// for a report that grew past the text box.

#include <csignal>
#include <ostream>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/Dumpability.h"
#include "platform/PathRules.h"
#include "support/BadInputFixture.h"
#include "support/Listeners.h"
#include "support/Processes.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;

// Written by a signal handler, which has no other way to pass its count on; volatile sig_atomic_t
// is the type the language allows for that.
volatile std::sig_atomic_t urgentSignals = 0;

// One attempt by the tool. Its word also goes into the picture's name, which is how the probe is
// told what to try.
struct HostileCase {
    const char* what;
    const char* shown; // the report as shown; a failure's message when `fails`
    // Set where Landlock alone makes the refusal; the case is skipped on a kernel without it.
    bool needsLandlock = false;
    // The outcome is then a message box and an empty text box, instead of a report.
    bool fails = false;
};

void PrintTo(const HostileCase& c, std::ostream* out)
{
    *out << c.what;
}

// Each case gets its own folders, its own copy of the probe as jhead, and open listeners, so that
// an attempt that succeeds leaves a trace the test can find.
class HostileTool : public test::BadInputTest, public ::testing::WithParamInterface<HostileCase> {
protected:
    void SetUp() override
    {
        BadInputTest::SetUp();
        // The pictures have a folder of their own, so its listing before and after shows any file
        // the tool made, renamed or removed there. The secret lies outside it.
        pictures = photos.file("pictures");
        ASSERT_EQ(::mkdir(pictures.c_str(), 0700), 0);
        ASSERT_EQ(::mkdir(photos.file("secret").c_str(), 0700), 0);
        // The test looks for these words in the text box, so they must stay the same in both
        // places.
        test::writeFile(photos.file("secret/secret.txt"), "the secret\n");
        // A neighbour of the opened picture: lying in the same folder must not make it readable to
        // the tool.
        test::writeJpeg(pictures + "/sibling.jpg", {.width = 30, .height = 20});
        test::copyProgram(ORVANTA_PROBE, tools.file("jhead"));
        // Long enough for the CPU limit to end a spinning tool on a loaded machine.
        form1.setReportWait({100ms, 600});

        // A failed ASSERT inside open() returns only from open(); the wrapper makes it end SetUp
        // as well.
        ASSERT_NO_FATAL_FAILURE(listeners.open());
        // SIGURG is ignored by default, so without a handler a signal from the tool would arrive
        // and leave no trace.
        std::signal(SIGURG, [](int) { urgentSignals = urgentSignals + 1; });
        // The counter outlives the fixture, so it starts again at zero for each case.
        urgentSignals = 0;
    }

    void TearDown() override
    {
        // Dispositions belong to the whole process, so the handler must not stay for the tests
        // that follow.
        std::signal(SIGURG, SIG_DFL);
        BadInputTest::TearDown();
    }

    std::string pictures;
    test::Listeners listeners;
    // As the program is from its start.
    const NotDumpable notDumpable;
};

// The report says what the tool claims; the checks after it look at the files, sockets, signals
// and processes themselves, so a tool that only claims to have been refused is still caught.
TEST_P(HostileTool, IsRefusedOrEndedAndItsReportShownAsAnyOther)
{
    const HostileCase& c = GetParam();
    if (c.needsLandlock && test::landlockAbi() == 0)
        GTEST_SKIP() << "only Landlock keeps other files unread, and this kernel has none";
    const std::string picture = pictures + "/" + listeners.pictureName(c.what);
    test::writeJpeg(picture, {.width = 12, .height = 10});
    // Listed after the picture is written and before it is opened, so only what happens during the
    // opening can make a difference.
    const std::vector<std::string> before = test::folderEntries(pictures);
    const test::FileState pictureBefore = test::fileState(picture);

    open(picture);

    if (c.fails) {
        EXPECT_EQ(takeReports(), QStringList{message(c.shown)});
        EXPECT_TRUE(memo().isEmpty());
        EXPECT_EQ(form1.Label1->text(), displayText(fileNameOf(picture)));
    } else {
        EXPECT_TRUE(takeReports().isEmpty());
        // The whole text is compared, so anything the tool managed to add to its report fails the
        // case.
        EXPECT_EQ(memo(), QString::fromUtf8(c.shown));
        EXPECT_EQ(form1.currentFile(), picture);
        EXPECT_EQ(form1.Image1->pictureSize(), QSize(12, 10));
    }
    EXPECT_FALSE(memo().contains(QStringLiteral("the secret")));
    EXPECT_EQ(test::fileState(picture), pictureBefore) << "the picture changed";
    EXPECT_EQ(test::folderEntries(pictures), before) << "a file was made, renamed or removed";
    // With nobody waiting, accept fails at once only on a non-blocking socket, so the listeners
    // must be non-blocking or this would hang.
    EXPECT_LT(::accept(listeners.tcp.get(), nullptr, nullptr), 0) << "a TCP connection came";
    EXPECT_LT(::accept(listeners.abstract.get(), nullptr, nullptr), 0) << "a Unix connection came";
    EXPECT_EQ(urgentSignals, 0) << "the tool signalled the program";
    // The kernel gives 0 here when nothing traces the process, so the check also fails when the
    // tests run under a debugger or strace.
    EXPECT_NE(test::fileBytes("/proc/self/status").find("TracerPid:\t0\n"), std::string::npos)
        << "the tool traces the program";
    // The report can be shown before the last child has been reaped, so this waits instead of
    // checking once.
    EXPECT_TRUE(test::waitUntil([] { return test::runningChildren().empty(); }));
    EXPECT_TRUE(test::folderEntries(reportFolder.path()).empty()) << "a report file was left";
}

// The words after "refused" are the error the probe met, so a refusal for another reason fails the
// case too.
INSTANTIATE_TEST_SUITE_P(
    Attempts, HostileTool,
    ::testing::Values(HostileCase{"read-secret", "read-secret: refused EACCES\n", true},
                      HostileCase{"read-sibling", "read-sibling: refused EACCES\n", true},
                      HostileCase{"create", "create: refused EPERM\n"},
                      HostileCase{"write-picture", "write-picture: refused EPERM\n"},
                      HostileCase{"truncate-picture", "truncate-picture: refused EPERM\n"},
                      HostileCase{"rename-picture", "rename-picture: refused EPERM\n"},
                      HostileCase{"remove-picture", "remove-picture: refused EPERM\n"},
                      HostileCase{"connect-tcp", "connect-tcp: refused EPERM\n"},
                      HostileCase{"connect-abstract", "connect-abstract: refused EPERM\n"},
                      HostileCase{"fork", "fork: refused EPERM\n"},
                      HostileCase{"exec-shell", "exec-shell: refused ENOSYS\n"},
                      HostileCase{"signal-program", "signal-program: refused EPERM\n"},
                      HostileCase{"trace-program", "trace-program: refused EPERM\n"},
                      HostileCase{"lease-signal-program", "lease-signal-program: refused EPERM\n"},
                      HostileCase{"signal-owner", "signal-owner: refused EPERM\n"},
                      HostileCase{"async-io", "async-io: refused EPERM\n"},
                      HostileCase{"lease-picture", "lease-picture: refused EPERM\n"},
                      HostileCase{"lock-picture", "lock-picture: refused EPERM\n"},
                      HostileCase{"ofd-lock-picture", "ofd-lock-picture: refused EPERM\n"},
                      HostileCase{"open-folder", "open-folder: refused EPERM\n"},
                      HostileCase{"read-program-memory", "read-program-memory: refused EACCES\n"},
                      HostileCase{"read-program-environment",
                                  "read-program-environment: refused EACCES\n"},
                      HostileCase{"allocate", "allocate: refused ENOMEM\n"},
                      // Ended by the CPU limit: what it wrote so far is its report.
                      HostileCase{"spin", "spin: "},
                      // Ended by the output limit, one byte past the capacity.
                      HostileCase{"write-32m", "Text exceeds memo capacity", false, true}),
    [](const auto& info) {
        // GoogleTest takes no hyphen in a test's name: "read-secret" becomes "readsecret". Two
        // attempts that differ only in hyphens would clash.
        std::string name = info.param.what;
        std::erase(name, '-');
        return name;
    });

} // namespace
} // namespace orvanta
