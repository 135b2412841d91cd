#include "wait/StorageWait.h"

#include <chrono>

#include <QScopedValueRollback>
#include <QTimer>

#include "wait/HandlerEdge.h"

namespace orvanta {

namespace {

// How often a wait looks whether the program was asked to end: a request to end holds no
// wait, and closing must end the program within a second however long the storage takes.
constexpr std::chrono::milliseconds kLookForStop{50};
constexpr std::chrono::milliseconds kPatienceAtEnd{300};

} // namespace

bool PatienceAtEnd::exhausted()
{
    if (HandlerEdge::promptStopRequested())
        return true;
    if (!HandlerEdge::stopRequested())
        return false;
    const auto now = std::chrono::steady_clock::now();
    if (!endAsked_)
        endAsked_ = now;
    return now - *endAsked_ >= kPatienceAtEnd;
}

bool StorageAnswerBase::answered() const
{
    const std::lock_guard lock(mutex_);
    return answered_;
}

void StorageAnswerBase::whenAnswered(QObject* receiver, std::function<void()> callback)
{
    notice_.whenPosted(receiver, std::move(callback));
}

void StorageAnswerBase::tellAnswered()
{
    notice_.post();
}

StorageWaitEnd awaitStorage(StorageAnswerBase& answer, const StorageWaitRules& rules)
{
    PatienceAtEnd patience;
    for (;;) {
        if (answer.answered())
            return StorageWaitEnd::Answered;
        if (patience.exhausted())
            return StorageWaitEnd::GivenUp;
        if (rules.interrupted && rules.interrupted())
            return StorageWaitEnd::Interrupted;
        QEventLoop pause;
        std::optional<QScopedValueRollback<QEventLoop*>> current;
        if (rules.pause)
            current.emplace(*rules.pause, &pause);
        bool woken = false;
        const auto wake = [&] {
            woken = true;
            pause.quit();
        };
        answer.whenAnswered(&pause, wake);
        QTimer::singleShot(kLookForStop, &pause, wake);
        pause.exec();
        // Ended by nothing of ours, no newer call and no close (which ends the pause to look at
        // once): the application is quitting, and a loop started now would return at once.
        if (!woken && !answer.answered() && !HandlerEdge::stopRequested() &&
            !(rules.interrupted && rules.interrupted()))
            return StorageWaitEnd::GivenUp;
    }
}

} // namespace orvanta
