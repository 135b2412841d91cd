// A call on storage run off the window's thread, and the patience a wait for storage has at
// the program's end: a close lets it go on while the storage answers, a signal gives it up.

#include <future>
#include <thread>

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include "platform/StorageCalls.h"
#include "wait/HandlerEdge.h"
#include "wait/ProgramEnd.h"
#include "wait/StorageCall.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;

/** A storage call that answers only when the test lets it, as a hung mount answers. */
class HeldStorage : public ::testing::Test {
protected:
    void TearDown() override
    {
        answer();
        EXPECT_TRUE(storageCalls::ended(5s));
    }

    StorageCall<int> call()
    {
        return StorageCall<int>([released = released_.get_future().share()] {
            released.wait();
            return 42;
        });
    }
    void answer()
    {
        if (!answered_)
            released_.set_value();
        answered_ = true;
    }
    /** Runs `what` from inside the wait that follows. */
    static void fromTheWait(std::function<void()> what) { QTimer::singleShot(0, std::move(what)); }

private:
    std::promise<void> released_;
    bool answered_ = false;
};

TEST(StorageCallRun, RunsOffTheWindowsThreadAndHandsItsResultOver)
{
    StorageCall<std::thread::id> call([] { return std::this_thread::get_id(); });
    ASSERT_EQ(call.await(storageWait(InputRule::LetThrough)), WaitEnd::Done);
    ASSERT_TRUE(call.answered());
    EXPECT_NE(call.take(), std::this_thread::get_id());
}

TEST_F(HeldStorage, AnAnswerEndsTheWaitAsItComes)
{
    StorageCall<int> held = call();
    fromTheWait([&] { answer(); });
    ASSERT_EQ(held.await(storageWait(InputRule::Hold)), WaitEnd::Done);
    EXPECT_EQ(held.take(), 42);
}

TEST_F(HeldStorage, ANewerCallOfItsLineTakesTheWaitOver)
{
    const WaitLine line;
    StorageCall<int> held = call();
    fromTheWait([&] { EXPECT_TRUE(takeOver(line)); });
    EXPECT_EQ(held.await(storageWait(InputRule::LetThrough, &line)), WaitEnd::TakenOver);
    EXPECT_FALSE(held.answered());
}

enum class Asked { ByClose, BySignal };

struct EndCase {
    const char* name;
    Asked asked;
    /** Whether the storage answers right after the program is asked to end, or hangs. */
    bool answers;
    WaitEnd end;
};

class StorageAtEnd : public HeldStorage, public ::testing::WithParamInterface<EndCase> {};

// A close gives storage a moment to answer; a signal gives it none.
TEST_P(StorageAtEnd, IsWaitedForAMomentAfterACloseOnly)
{
    const EndCase c = GetParam();
    StorageCall<int> held = call();
    fromTheWait([&] {
        if (c.asked == Asked::ByClose)
            ProgramEnd::instance().askByClose();
        else
            ProgramEnd::instance().askBySignal();
        if (c.answers)
            answer();
    });
    WaitEnd end = WaitEnd::TakenOver;
    runHandler([&] { end = held.await(storageWait(InputRule::Hold)); });
    EXPECT_EQ(end, c.end);
    if (!c.answers)
        EXPECT_FALSE(held.answered());
}

INSTANTIATE_TEST_SUITE_P(
    Ends, StorageAtEnd,
    ::testing::Values(EndCase{"CloseAnswering", Asked::ByClose, true, WaitEnd::Done},
                      EndCase{"CloseHung", Asked::ByClose, false, WaitEnd::Ending},
                      EndCase{"SignalAnswering", Asked::BySignal, true, WaitEnd::Ending},
                      EndCase{"SignalHung", Asked::BySignal, false, WaitEnd::Ending}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return info.param.name; });

TEST_F(HeldStorage, AWaitStartedAfterTheCloseIsPatientToo)
{
    StorageCall<int> held = call();
    fromTheWait([&] { answer(); });
    WaitEnd end = WaitEnd::Ending;
    runHandler([&] {
        ProgramEnd::instance().askByClose();
        end = held.await(storageWait(InputRule::Hold));
    });
    EXPECT_EQ(end, WaitEnd::Done);
}

TEST_F(HeldStorage, TheApplicationQuittingEndsTheWait)
{
    StorageCall<int> held = call();
    fromTheWait([] { QCoreApplication::exit(0); });
    EXPECT_EQ(held.await(storageWait(InputRule::Hold)), WaitEnd::Ending);
}

/** The report's rule: after a close, the wait goes on past the moment while storage answers. */
class PatienceAtEnd : public ::testing::Test {
protected:
    WaitEnd waitAfterClose(bool storageAnswers)
    {
        QTimer::singleShot(0, [] { ProgramEnd::instance().askByClose(); });
        WaitEnd end = WaitEnd::Done;
        runHandler([&] {
            end = waitFor({.done = [&] { return done; }, .period = 10ms},
                          {.limit = 10ms * 6000,
                           .atEnd = AtEnd::Patience,
                           .storageAnswers = [&, storageAnswers] {
                               // Asked at the close, then once the moment is over.
                               if (++asked == 2 && storageAnswers)
                                   QTimer::singleShot(0, [&] { done = true; });
                               return asked > 1 && storageAnswers;
                           }});
        });
        return end;
    }

    bool done = false;
    int asked = 0;
};

TEST_F(PatienceAtEnd, StorageThatAnswersLetsTheWaitRunPastTheMoment)
{
    EXPECT_EQ(waitAfterClose(true), WaitEnd::Done);
    EXPECT_EQ(asked, 2);
}

TEST_F(PatienceAtEnd, StorageThatDoesNotAnswerEndsTheWaitOnceTheMomentIsOver)
{
    EXPECT_EQ(waitAfterClose(false), WaitEnd::Ending);
    EXPECT_EQ(asked, 2);
}

TEST_F(PatienceAtEnd, ASignalAsksNoStorageAndEndsTheWaitAtOnce)
{
    QTimer::singleShot(0, [] { ProgramEnd::instance().askBySignal(); });
    int asked = 0;
    WaitEnd end = WaitEnd::Done;
    runHandler([&] {
        end = waitFor({.done = [] { return false; }, .period = 10ms},
                      {.atEnd = AtEnd::Patience, .storageAnswers = [&] { return ++asked, true; }});
    });
    EXPECT_EQ(end, WaitEnd::Ending);
    EXPECT_EQ(asked, 0);
}

TEST_F(PatienceAtEnd, AWaitThatGoesOnAtTheEndIsNotEndedByIt)
{
    bool done = false;
    QTimer::singleShot(0, [&] {
        ProgramEnd::instance().askBySignal();
        QTimer::singleShot(0, [&] { done = true; });
    });
    WaitEnd end = WaitEnd::Ending;
    runHandler([&] {
        end = waitFor({.done = [&] { return done; }, .period = 1ms}, {.atEnd = AtEnd::GoOn});
    });
    EXPECT_EQ(end, WaitEnd::Done);
}

} // namespace
} // namespace orvanta
