/*
 * Checks how the program names itself, how it words and shows failures, and when a requested stop
 * ends the event loop. The text rules run from tables of cases; the other tests act on the one
 * QApplication they share, so each that checks a title sets the application name first. Failures
 * arrive thrown through runHandler, passed straight to reportFailure, or queued by
 * reportFailureLater. The stop tests run the real event loop with a timer that exits with 1, so a
 * stop that does not come fails instead of hanging.
 */
#include <string>

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QIcon>
#include <QMessageBox>
#include <QTimer>

#include "app/ErrorReporting.h"
#include "app/Startup.h"
#include "app/Title.h"
#include "platform/Failure.h"
#include "support/CapturedReports.h"
#include "wait/HandlerEdge.h"
#include "wait/ProgramEnd.h"

namespace orvanta {
namespace {

struct TitleCase {
    const char* programFile;
    const char* title;
};

class TitleRule : public ::testing::TestWithParam<TitleCase> {};

TEST_P(TitleRule, NameWithoutFolderAndExtensionCapitalised)
{
    EXPECT_EQ(titleFromProgramFile(GetParam().programFile).toStdString(), GetParam().title);
}

// In "/opt/x.y/MyTool.tar.gz" the folder's dot does not count, the name ends at its own first dot,
// and "MyTool" becomes "Mytool": first letter raised, the rest lowered. The escapes are UTF-8 for
// é and É, so capitals go by character, not byte. A name that starts with its dot leaves an empty
// title.
INSTANTIATE_TEST_SUITE_P(
    ProgramFiles, TitleRule,
    ::testing::Values(TitleCase{"/usr/bin/orvanta", "Orvanta"}, TitleCase{"ORVANTA.EXE", "Orvanta"},
                      TitleCase{"/opt/x.y/MyTool.tar.gz", "Mytool"},
                      TitleCase{"/home/u/build/orvanta-bench", "Orvanta-bench"},
                      TitleCase{"/usr/bin/\xc3\xa9tude", "\xc3\x89tude"}, TitleCase{"", ""},
                      TitleCase{"/usr/bin/.hidden", ""}));

TEST(StartUp, ApplicationTakesTitleVersionAndIconOfItsOwn)
{
    configureApplication(*qApp);
    // The rule applied to this test program's own file, test_app.
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Test_app"));
    EXPECT_EQ(QCoreApplication::applicationVersion(), QStringLiteral("1.0.2.1"));
    EXPECT_TRUE(QApplication::windowIcon().availableSizes().contains(QSize(32, 32)));
    // Qt would otherwise quit the loop once the last window closes, even while a handler still
    // waits in a loop of its own.
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
}

struct PeriodCase {
    std::string message;
    std::string shown;
};

class FinalPeriod : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(FinalPeriod, AddedOnlyAfterBytesAboveTheDot)
{
    EXPECT_EQ(withFinalPeriod(GetParam().message), GetParam().shown);
}

// Only the last byte decides: '/' (0x2F) and ':' (0x3A) lie above '.' (0x2E) and get a period,
// while '!', ')', ',', '-' and the blank lie below and get none. The é ends in byte 0xA9, which
// must compare as unsigned to count as above. An empty message stays empty.
INSTANTIATE_TEST_SUITE_P(
    Messages, FinalPeriod,
    ::testing::Values(PeriodCase{"JPEG error #42", "JPEG error #42."},
                      PeriodCase{"Cannot open file /p/a.jpg", "Cannot open file /p/a.jpg."},
                      PeriodCase{"ends in a slash /", "ends in a slash /."},
                      PeriodCase{"ends in a colon:", "ends in a colon:."},
                      PeriodCase{"caf\xc3\xa9", "caf\xc3\xa9."}, PeriodCase{"Done.", "Done."},
                      PeriodCase{"Stop!", "Stop!"},
                      PeriodCase{"Unknown picture file extension (.)",
                                 "Unknown picture file extension (.)"},
                      PeriodCase{"a, b,", "a, b,"},
                      PeriodCase{"trailing blank ", "trailing blank "},
                      PeriodCase{"minus-", "minus-"}, PeriodCase{"", ""}));

TEST(ErrorReporting, FailureEscapingAHandlerIsShownAndTheProgramGoesOn)
{
    QCoreApplication::setApplicationName(QStringLiteral("Orvanta"));
    test::CapturedReports reports;
    bool before = false;
    bool after = false;

    runHandler([&] {
        before = true;
        throw Failure("Cannot open file /tmp/x.jpg");
        after = true; // never reached: the handler ends where it failed
    });
    // A second handler shows that the failure ended only the handler it came from.
    runHandler([&] { after = true; });

    EXPECT_TRUE(before);
    EXPECT_TRUE(after);
    ASSERT_EQ(reports.texts.size(), 1);
    EXPECT_EQ(reports.texts[0], QStringLiteral("Cannot open file /tmp/x.jpg."));
    EXPECT_EQ(reports.titles[0], QStringLiteral("Orvanta"));
    // The first handler left by an exception, and it too must no longer count as running.
    EXPECT_EQ(HandlerEdge::running(), 0);
}

TEST(ErrorReporting, LaterReportArrivesFromTheEventLoop)
{
    test::CapturedReports reports;
    reportFailureLater("JPEG error #42");
    EXPECT_TRUE(reports.texts.isEmpty()) << "a paint must finish before its failure is shown";
    // One pass of the event loop must be enough to deliver the queued report.
    QCoreApplication::processEvents();
    EXPECT_EQ(reports.texts, QStringList{QStringLiteral("JPEG error #42.")});
}

/** What a screen reader finds in the first error box that comes up, which it then dismisses. */
struct ErrorBoxReading {
    Qt::TextFormat format = Qt::AutoText;
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QStringList labels;
    bool timedOut = false;
};

// Call this before the box opens: reporting blocks in the box's own event loop, and the poll
// started here fires inside that loop. `reading` is filled through a reference, so it must outlive
// the poll.
void readErrorBoxWhenItComesUp(ErrorBoxReading& reading)
{
    // On the heap because the function returns long before the box comes up; the poll deletes
    // itself when done.
    auto* poll = new QTimer(qApp);
    const QDeadlineTimer deadline(5000);
    QObject::connect(poll, &QTimer::timeout, [poll, deadline, &reading] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box && !deadline.hasExpired())
            return;
        poll->stop();
        // Deferred, since this code runs inside the timer's own signal and still uses what the
        // lambda captured.
        poll->deleteLater();
        if (!box) {
            reading.timedOut = true;
            return;
        }
        reading.format = box->textFormat();
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(box);
        reading.role = reader->role();
        reading.name = reader->text(QAccessible::Name);
        // The message is found among the box's static-text children; the box itself carries only
        // the title as its name.
        for (int i = 0; i < reader->childCount(); ++i)
            if (reader->child(i)->role() == QAccessible::StaticText)
                reading.labels.append(reader->child(i)->text(QAccessible::Name));
        // Accepting ends the box's loop and lets reportFailure return, so everything must be read
        // before this.
        box->accept();
    });
    poll->start(10);
}

TEST(ErrorReporting, BoxShowsTheMessageAsPlainTextAndScreenReadersReadIt)
{
    QCoreApplication::setApplicationName(QStringLiteral("Orvanta"));
    ErrorBoxReading reading;
    readErrorBoxWhenItComesUp(reading);

    reportFailure(Failure("Cannot open file /p/<b>a&b</b>.jpg"));

    ASSERT_FALSE(reading.timedOut) << "no error box came up";
    EXPECT_EQ(reading.format, Qt::PlainText) << "a file name is not markup";
    EXPECT_EQ(reading.role, QAccessible::AlertMessage);
    EXPECT_EQ(reading.name, QStringLiteral("Orvanta"));
    EXPECT_EQ(reading.labels, QStringList{QStringLiteral("Cannot open file /p/<b>a&b</b>.jpg.")});
}

TEST(ProgramEnd, StopRequestedDuringAWaitingHandlerWaitsForIt)
{
    QStringList order;
    QTimer::singleShot(0, [&] {
        runHandler([&] {
            QTimer::singleShot(50, [&] {
                order << "close requested";
                ProgramEnd::instance().askByClose();
            });
            // The nested loop keeps delivering timers while the handler is still on the stack, so
            // the request at 50 ms falls inside the wait that ends at 300 ms.
            QEventLoop wait;
            QTimer::singleShot(300, &wait, &QEventLoop::quit);
            wait.exec();
            order << "wait finished";
        });
        order << "handler returned";
    });
    QTimer::singleShot(5000, [&] {
        order << "safety timeout";
        QCoreApplication::exit(1);
    });

    const int result = QCoreApplication::exec();

    EXPECT_EQ(result, 0);
    // The request neither cuts the wait short nor skips the code after runHandler; the outer loop
    // ends only after that, with 0.
    EXPECT_EQ(order, (QStringList{"close requested", "wait finished", "handler returned"}));
}

TEST(ProgramEnd, StopWithNoHandlerRunningEndsTheLoopAtOnce)
{
    bool later = false;
    // Called from a bare timer callback, not through runHandler, so there is no handler to wait
    // for.
    QTimer::singleShot(0, [] { ProgramEnd::instance().askByClose(); });
    QTimer::singleShot(2000, [&] {
        later = true;
        QCoreApplication::exit(1);
    });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_FALSE(later);
}

} // namespace
} // namespace orvanta
