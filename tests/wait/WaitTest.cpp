// The one wait, as a table: each input rule, each way a wait can end, each kind of the user's
// input arriving meanwhile; what the wait reports, and where the input went.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include "wait/HandlerEdge.h"
#include "wait/InputWindow.h"
#include "wait/ProgramEnd.h"
#include "wait/Wait.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;

enum class EndBy { Notice, Limit, NewerCall, Close, Signal, ApplicationQuit };
enum class Input { Key, Click, Drop };
/** Where the input went: to its widget inside the wait, to it after the wait, or nowhere. */
enum class Fate { ReachedDuring, ReplayedAfter, Dropped };

struct Case {
    InputRule rule;
    EndBy endBy;
    Input input;
    WaitEnd end;
    Fate fate;
};

std::string nameOf(const Case& c)
{
    static const char* rules[] = {"LetThrough", "Hold", "Drop"};
    static const char* ends[] = {"Notice", "Limit", "NewerCall", "Close", "Signal", "Quit"};
    static const char* inputs[] = {"Key", "Click", "Drop"};
    return std::string(rules[static_cast<int>(c.rule)]) + ends[static_cast<int>(c.endBy)] +
           inputs[static_cast<int>(c.input)];
}

/** What each end reports, whatever the rule. */
WaitEnd endOf(EndBy by)
{
    switch (by) {
    case EndBy::Notice:
        return WaitEnd::Done;
    case EndBy::Limit:
        return WaitEnd::TimedOut;
    case EndBy::NewerCall:
        return WaitEnd::TakenOver;
    case EndBy::Close:
    case EndBy::Signal:
    case EndBy::ApplicationQuit:
        break;
    }
    return WaitEnd::Ending;
}

/** Held input goes when the program is asked to end; an application that quits was not. */
Fate fateOf(InputRule rule, EndBy by)
{
    switch (rule) {
    case InputRule::LetThrough:
        return Fate::ReachedDuring;
    case InputRule::Hold:
        return by == EndBy::Close || by == EndBy::Signal ? Fate::Dropped : Fate::ReplayedAfter;
    case InputRule::Drop:
        break;
    }
    return Fate::Dropped;
}

std::vector<Case> allCases()
{
    std::vector<Case> cases;
    for (InputRule rule : {InputRule::LetThrough, InputRule::Hold, InputRule::Drop})
        for (EndBy by : {EndBy::Notice, EndBy::Limit, EndBy::NewerCall, EndBy::Close, EndBy::Signal,
                         EndBy::ApplicationQuit})
            for (Input input : {Input::Key, Input::Click, Input::Drop})
                cases.push_back({rule, by, input, endOf(by), fateOf(rule, by)});
    return cases;
}

/** Says that what a wait waits for has come. */
class Notice : public QObject {
    Q_OBJECT
public:
    void give()
    {
        given = true;
        emit came();
    }
    bool given = false;

signals:
    void came();
};

class WaitTable : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        window.field->setFocus();
    }

    void give(Input input)
    {
        switch (input) {
        case Input::Key:
            window.key();
            return;
        case Input::Click:
            window.click();
            return;
        case Input::Drop:
            window.dropFile();
            return;
        }
    }

    void end(EndBy by)
    {
        switch (by) {
        case EndBy::Notice:
            notice.give();
            return;
        case EndBy::Limit:
            return; // the limit's own timer ends it
        case EndBy::NewerCall:
            EXPECT_TRUE(takeOver(line));
            return;
        case EndBy::Close:
            ProgramEnd::instance().askByClose();
            return;
        case EndBy::Signal:
            ProgramEnd::instance().askBySignal();
            return;
        case EndBy::ApplicationQuit:
            QCoreApplication::exit(0);
            return;
        }
    }

    static std::string expectedNote(Input input, Fate fate)
    {
        const std::string what = input == Input::Key     ? "typed x"
                                 : input == Input::Click ? "click"
                                                         : "drop";
        return fate == Fate::ReachedDuring ? what + " during" : what;
    }

    test::InputWindow window;
    Notice notice;
    WaitLine line;
};

TEST_P(WaitTable, ReportsHowItEndedAndTreatsTheInputByItsRule)
{
    const Case c = GetParam();
    const Until until{.done = [&] { return notice.given; },
                      .notice =
                          [&](QObject& context, std::function<void()> wake) {
                              QObject::connect(&notice, &Notice::came, &context, std::move(wake));
                          }};
    WaitRules rules{.input = c.rule, .line = &line};
    if (c.endBy == EndBy::Limit)
        rules.limit = 100ms;
    // The input comes first, then the end, from inside the running wait; the end is posted,
    // so that what the input posted (a drop's opening) comes before it.
    QTimer::singleShot(0, &window, [&] {
        give(c.input);
        QMetaObject::invokeMethod(
            &window, [&] { end(c.endBy); }, Qt::QueuedConnection);
    });
    WaitEnd ended = WaitEnd::Done;
    int waitsDuring = 0;
    QTimer::singleShot(0, &window, [&] { waitsDuring = runningWaits(); });
    // Inside a handler, as every wait of the program runs: a close then waits for it.
    runHandler([&] {
        window.waiting = true;
        ended = waitFor(until, rules);
        window.waiting = false;
    });

    EXPECT_EQ(ended, c.end);
    EXPECT_EQ(waitsDuring, 1);
    EXPECT_EQ(runningWaits(), 0);
    ASSERT_TRUE(window.settle());
    if (c.fate == Fate::Dropped)
        EXPECT_TRUE(window.happened.empty()) << window.happened.front();
    else
        EXPECT_EQ(window.happened, std::vector<std::string>{expectedNote(c.input, c.fate)});
}

INSTANTIATE_TEST_SUITE_P(RuleEndInput, WaitTable, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return nameOf(info.param);
                         });

/** A condition asked at a period, as the report is waited for. */
class PolledWait : public ::testing::Test {};

TEST_F(PolledWait, IsTestedAtEachPeriodAndGivesUpAfterItsTests)
{
    int tests = 0;
    const WaitEnd end =
        waitFor({.done = [&] { return ++tests, false; }, .period = 5ms}, {.limit = 5ms * 7});
    EXPECT_EQ(end, WaitEnd::TimedOut);
    EXPECT_EQ(tests, 7);
}

TEST_F(PolledWait, EndsAtTheTestThatFindsItDone)
{
    int tests = 0;
    const WaitEnd end =
        waitFor({.done = [&] { return ++tests == 3; }, .period = 5ms}, {.limit = 5ms * 50});
    EXPECT_EQ(end, WaitEnd::Done);
    EXPECT_EQ(tests, 3) << "the first test comes after a period, not at once";
}

TEST_F(PolledWait, DoneAlreadyEndsAWaitForANoticeAtOnce)
{
    EXPECT_EQ(waitFor({.done = [] { return true; }}, {}), WaitEnd::Done);
    EXPECT_EQ(runningWaits(), 0);
}

// Only the wait of the line is taken over, wherever it runs in the stack of waits.
TEST_F(PolledWait, ANewerCallEndsTheWaitOfItsLineOnly)
{
    WaitLine showing;
    WaitLine other;
    WaitEnd outer = WaitEnd::Done;
    WaitEnd inner = WaitEnd::Done;
    bool innerTakenOver = false;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            EXPECT_EQ(runningWaits(), 2);
            EXPECT_TRUE(takeOver(showing));
            EXPECT_FALSE(takeOver(WaitLine{}));
            QTimer::singleShot(0, [&] { innerTakenOver = true; });
        });
        inner = waitFor({.done = [&] { return innerTakenOver; }, .period = 1ms}, {.line = &other});
    });
    outer = waitFor({.done = [] { return false; }}, {.line = &showing});
    EXPECT_EQ(inner, WaitEnd::Done);
    EXPECT_EQ(outer, WaitEnd::TakenOver);
}

} // namespace
} // namespace orvanta

#include "WaitTest.moc"
