// Ended by SIGTERM, SIGINT or SIGHUP (as at log-out), the program ends as closing its main window
// does, without letting a pending report wait run on: its report folder is removed and no tool
// is left running. The program is this test program again, in a process of its own, started
// through the program's own start-up by the disabled test at the end.

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>

#include "app/Startup.h"
#include "platform/Failure.h"
#include "platform/StopSignals.h"
#include "support/DisabledTest.h"
#include "support/JpegWriter.h"
#include "support/Processes.h"
#include "support/TestFiles.h"
#include "wait/HandlerEdge.h"
#include "ui/Unit1.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;

constexpr char kWhen[] = "ORVANTA_TEST_SIGNALLED_WHEN";
constexpr char kPhoto[] = "ORVANTA_TEST_PHOTO";
constexpr char kMarker[] = "ORVANTA_TEST_MARKER";
constexpr char kPids[] = "ORVANTA_TEST_PIDS";

/** What the program is doing when the signal comes. */
enum class When { Idle, ReportPending, ErrorBoxOpen, OpenDialogOpen };

struct SignalCase {
    const char* name;
    int signal;
    When when;
};

void PrintTo(const SignalCase& c, std::ostream* out)
{
    *out << c.name;
}

std::vector<pid_t> recordedPids(const std::string& file)
{
    std::vector<pid_t> pids;
    std::ifstream in(file);
    for (pid_t pid = 0; in >> pid;)
        pids.push_back(pid);
    return pids;
}

bool exists(const std::string& path)
{
    return ::access(path.c_str(), F_OK) == 0;
}

QStringList entriesOf(const std::string& folder)
{
    return QDir(QString::fromStdString(folder))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

class SignalEnd : public ::testing::TestWithParam<SignalCase> {
protected:
    void TearDown() override
    {
        // Whatever a failed run left behind must not outlive the test.
        for (const pid_t pid : recordedPids(pids))
            if (test::isRunning(test::processState(pid)))
                ::kill(pid, SIGKILL);
    }

    test::ScratchFolder runtime;
    test::ScratchFolder tools;
    test::ScratchFolder photos;
    const std::string marker = tools.file("marker");
    const std::string pids = tools.file("pids");
};

TEST_P(SignalEnd, EndsInOrderLeavingNoFolderAndNoTool)
{
    // The tool ignores TERM: only a kill ends it. Confined, it can leave no mark of its own;
    // the program under test marks when it runs and notes its process id.
    test::writeStandIn(tools.file("jhead"), "ignore-term\nhang");
    const std::string photo = test::writeJpeg(photos.file("pending.jpg"));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const auto set = [&](const char* name, const std::string& value) {
        environment.insert(QString::fromLatin1(name), QString::fromStdString(value));
    };
    set("XDG_RUNTIME_DIR", runtime.path());
    set("PATH", tools.path() + ":" + environment.value(QStringLiteral("PATH")).toStdString());
    set(kWhen, std::to_string(static_cast<int>(GetParam().when)));
    set(kPhoto, photo);
    set(kMarker, marker);
    set(kPids, pids);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QCoreApplication::applicationFilePath(),
                  test::disabledTestAlone("SignalEndInside.DISABLED_RunTheProgram"));
    ASSERT_TRUE(program.waitForStarted(10000));
    const auto output = [&] { return program.readAll().toStdString(); };
    ASSERT_TRUE(test::waitUntil([&] { return exists(marker); }, 30s) &&
                program.state() == QProcess::Running)
        << "the program never got there: " << output();
    const QStringList folders = entriesOf(runtime.path());
    ASSERT_EQ(folders.size(), 1);
    EXPECT_TRUE(folders[0].startsWith(QStringLiteral("orvanta-"))) << folders[0].toStdString();

    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), GetParam().signal), 0);

    // Far less than the ten minutes the pending wait would run on if the signal did not end it.
    ASSERT_TRUE(program.waitForFinished(60000)) << "the program did not end: " << output();
    const std::string said = output();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << said;
    EXPECT_EQ(program.exitCode(), 0) << said;
    EXPECT_TRUE(test::passedAlone(said)) << said;
    EXPECT_TRUE(entriesOf(runtime.path()).isEmpty()) << "the report folder was left";
    const std::vector<pid_t> started = recordedPids(pids);
    EXPECT_EQ(started.empty(), GetParam().when != When::ReportPending);
    for (const pid_t pid : started)
        EXPECT_TRUE(test::waitUntil([&] { return test::processEnded(pid); }))
            << "process " << pid << " left running";
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SignalEnd,
    ::testing::Values(SignalCase{"TermWhileAReportIsPending", SIGTERM, When::ReportPending},
                      SignalCase{"IntWhileAReportIsPending", SIGINT, When::ReportPending},
                      SignalCase{"HupWhileAReportIsPending", SIGHUP, When::ReportPending},
                      SignalCase{"TermWhileIdle", SIGTERM, When::Idle},
                      SignalCase{"TermWhileAnErrorBoxIsOpen", SIGTERM, When::ErrorBoxOpen},
                      SignalCase{"TermWhileTheOpenDialogIsOpen", SIGTERM, When::OpenDialogOpen}),
    [](const auto& info) { return std::string(info.param.name); });

// Run only by the test above, as the program that gets the signal.
TEST(SignalEndInside, DISABLED_RunTheProgram)
{
    const char* when = std::getenv(kWhen);
    const char* photo = std::getenv(kPhoto);
    const char* marker = std::getenv(kMarker);
    const char* pids = std::getenv(kPids);
    ASSERT_TRUE(when && photo && marker && pids)
        << "run by SignalEnd.EndsInOrderLeavingNoFolderAndNoTool";
    const std::string markerFile = marker;
    const auto markReady = [markerFile] { test::writeFile(markerFile, std::string()); };

    QTimer lookForTheBox;
    QObject::connect(&lookForTheBox, &QTimer::timeout, [&] {
        // The error box, or Qt's file dialog, which comes where no session bus offers a chooser.
        if (qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) ||
            qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            lookForTheBox.stop();
            markReady();
        }
    });
    // The tool runs once a child of this program is jhead rather than the launcher.
    QTimer lookForTheTool;
    QObject::connect(&lookForTheTool, &QTimer::timeout, [&, pidFile = std::string(pids)] {
        for (const pid_t pid : test::runningChildren()) {
            const QString program = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
            if (program.endsWith(QStringLiteral("/jhead"))) {
                lookForTheTool.stop();
                std::ofstream(pidFile, std::ios::app) << pid << "\n";
                markReady();
            }
        }
    });
    QTimer::singleShot(0, [&, photoPath = std::string(photo)] {
        // Ten minutes: a wait that only the signal can end soon.
        Form1->setReportWait({200ms, 3000});
        switch (static_cast<When>(std::atoi(when))) {
        case When::Idle:
            markReady();
            break;
        case When::ReportPending:
            lookForTheTool.start(10);
            runHandler([&] { Form1->openChosen(photoPath); });
            break;
        case When::ErrorBoxOpen:
            lookForTheBox.start(10);
            runHandler([] { throw Failure("Cannot open file /p/never answered.jpg"); });
            break;
        case When::OpenDialogOpen:
            lookForTheBox.start(10);
            runHandler([] { Form1->BOpenClick(nullptr); });
            break;
        }
    });

    EXPECT_EQ(runOrvanta(*qApp), 0);
}

TEST(StopSignals, EachSignalBecomesAnEventAndTheEarlierHandlerComesBack)
{
    static volatile std::sig_atomic_t earlierCalls = 0;
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction earlier {};
        earlier.sa_handler = [](int) { earlierCalls = earlierCalls + 1; };
        sigemptyset(&earlier.sa_mask);
        struct sigaction original {};
        ASSERT_EQ(::sigaction(number, &earlier, &original), 0);
        earlierCalls = 0;
        {
            const StopSignals stopSignals;
            QSignalSpy received(&stopSignals, &StopSignals::received);
            ASSERT_EQ(::raise(number), 0);
            EXPECT_EQ(earlierCalls, 0) << number;
            EXPECT_TRUE(test::waitUntil([&] { return received.count() > 0; })) << number;
            ASSERT_EQ(received.count(), 1) << number;
            EXPECT_EQ(received[0][0].toInt(), number);
        }
        ASSERT_EQ(::raise(number), 0);
        EXPECT_EQ(earlierCalls, 1) << number;
        ::sigaction(number, &original, nullptr);
    }
}

} // namespace
} // namespace orvanta
