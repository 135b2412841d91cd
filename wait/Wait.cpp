#include "wait/Wait.h"

#include <algorithm>
#include <vector>

#include <QEventLoop>
#include <QTimer>

#include "wait/ProgramEnd.h"

namespace orvanta {

namespace {

using namespace std::chrono_literals;

// A closed program gives storage that has not answered this long and no longer: a mount that
// hangs must not hold the end, while a local file still answers in time.
constexpr std::chrono::milliseconds kPatienceAtEnd{300};

/** One wait while it runs: its loop, and the first reason that ended it. */
class RunningWait : public QObject {
public:
    RunningWait(const Until& until, const WaitRules& rules);
    WaitEnd run();
    const WaitLine* line() const { return rules_.line; }
    void end(WaitEnd end);

private:
    void test();
    void endAsked(ProgramEnd::State state);
    void patienceOver();

    const Until& until_;
    const WaitRules& rules_;
    QEventLoop loop_;
    QTimer period_;
    QTimer limit_;
    QTimer patience_;
    int testsLeft_ = 0;
    std::optional<WaitEnd> end_;
};

/** The waits that run, the innermost last. */
std::vector<RunningWait*>& record()
{
    static std::vector<RunningWait*> waits;
    return waits;
}

RunningWait::RunningWait(const Until& until, const WaitRules& rules)
    : until_(until)
    , rules_(rules)
{
    for (QTimer* timer : {&period_, &limit_, &patience_})
        timer->setTimerType(Qt::PreciseTimer);
    limit_.setSingleShot(true);
    patience_.setSingleShot(true);
    connect(&period_, &QTimer::timeout, this, &RunningWait::test);
    connect(&limit_, &QTimer::timeout, this, [this] { end(WaitEnd::TimedOut); });
    connect(&patience_, &QTimer::timeout, this, &RunningWait::patienceOver);
    connect(&ProgramEnd::instance(), &ProgramEnd::askedToEnd, this, &RunningWait::endAsked);
    if (until_.notice)
        until_.notice(*this, [this] {
            if (until_.done())
                end(WaitEnd::Done);
        });
}

WaitEnd RunningWait::run()
{
    if (!until_.period && until_.done())
        return WaitEnd::Done;
    if (ProgramEnd::instance().asked())
        endAsked(ProgramEnd::instance().state());
    if (end_)
        return *end_;
    if (until_.period) {
        period_.start(*until_.period);
        testsLeft_ =
            rules_.limit ? std::max<int>(1, *rules_.limit / std::max(*until_.period, 1ms)) : -1;
    } else if (rules_.limit) {
        limit_.start(*rules_.limit);
    }
    {
        const InputFilter input(rules_.input);
        record().push_back(this);
        loop_.exec();
        record().erase(std::find(record().begin(), record().end(), this));
    }
    if (end_)
        return *end_;
    // Ended by nothing of its own: the application is quitting, and a loop started now would
    // return at once.
    return until_.done() ? WaitEnd::Done : WaitEnd::Ending;
}

void RunningWait::end(WaitEnd end)
{
    if (end_)
        return;
    end_ = end;
    loop_.quit();
}

void RunningWait::test()
{
    if (until_.done())
        end(WaitEnd::Done);
    else if (testsLeft_ > 0 && --testsLeft_ == 0)
        end(WaitEnd::TimedOut);
}

void RunningWait::endAsked(ProgramEnd::State state)
{
    switch (rules_.atEnd) {
    case AtEnd::GoOn:
        return;
    case AtEnd::GiveUp:
        end(WaitEnd::Ending);
        return;
    case AtEnd::Patience:
        if (state == ProgramEnd::State::AskedBySignal) {
            end(WaitEnd::Ending);
        } else if (!patience_.isActive() && !end_) {
            // Tested at once, for the end comes sooner; the look at the storage starts now.
            if (until_.done()) {
                end(WaitEnd::Done);
                return;
            }
            if (rules_.storageAnswers)
                rules_.storageAnswers();
            patience_.start(kPatienceAtEnd);
        }
        return;
    }
}

void RunningWait::patienceOver()
{
    if (!rules_.storageAnswers || !rules_.storageAnswers())
        end(WaitEnd::Ending);
}

} // namespace

WaitEnd waitFor(const Until& until, const WaitRules& rules)
{
    RunningWait wait(until, rules);
    return wait.run();
}

bool takeOver(const WaitLine& line)
{
    bool found = false;
    for (RunningWait* wait : record()) {
        if (wait->line() == &line) {
            wait->end(WaitEnd::TakenOver);
            found = true;
        }
    }
    return found;
}

int runningWaits()
{
    return static_cast<int>(record().size());
}

} // namespace orvanta
