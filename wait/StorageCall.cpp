/*
 * Joins a storage answer's mutex-guarded flag to a wait, which rechecks it whenever the notice
 * wakes it.
 */
#include "wait/StorageCall.h"

namespace orvanta {

bool StorageAnswerBase::answered() const
{
    const std::lock_guard lock(mutex_);
    return answered_;
}

Until StorageAnswerBase::untilAnswered()
{
    // Both lambdas hold a bare this, so the answer must outlive the wait.
    return {.done = [this] { return answered(); },
            .notice =
                [this](QObject& context, std::function<void()> wake) {
                    notice_.whenPosted(&context, std::move(wake));
                }};
}

void StorageAnswerBase::tellAnswered()
{
    notice_.post();
}

} // namespace orvanta
