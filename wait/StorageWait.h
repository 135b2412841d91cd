#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <QEventLoop>

#include "picture/PictureWorkers.h"
#include "platform/StorageCalls.h"

namespace orvanta {

/** How a wait for a storage call ended. */
enum class StorageWaitEnd {
    Answered,
    /** The one waiting was asked to stop waiting (a newer call took over). */
    Interrupted,
    /** The program is ending; the storage may never answer, so nobody waits for it. */
    GivenUp,
};

/**
 * Once the program is asked to end, storage that has not answered gets a moment more and no
 * longer: a mount that hangs must not hold the end, while a local file still answers in time.
 */
class PatienceAtEnd {
public:
    /** Whether a wait for storage should be given up now; at once after a signal. */
    bool exhausted();

private:
    std::optional<std::chrono::steady_clock::time_point> endAsked_;
};

/** What a wait for storage checks between pauses, and how the window goes on meanwhile. */
struct StorageWaitRules {
    /** Asked after every pause; true ends the wait as Interrupted. */
    std::function<bool()> interrupted;
    /** Set to the running pause while it runs, so that a newer call can end it. */
    QEventLoop** pause = nullptr;
};

/** The shared end of a storage call: its answer, and the notice that it came. */
class StorageAnswerBase {
public:
    bool answered() const;
    /** Calls back on the window's thread when the answer comes, unless the receiver has gone. */
    void whenAnswered(QObject* receiver, std::function<void()> callback);

protected:
    void tellAnswered();
    mutable std::mutex mutex_;
    bool answered_ = false;

private:
    FinishNotice notice_;
};

/**
 * Waits in a nested event loop, which keeps painting and answering the desktop, until the
 * answer is there, the rules interrupt the wait, or the program is asked to end.
 */
StorageWaitEnd awaitStorage(StorageAnswerBase& answer, const StorageWaitRules& rules);

/**
 * A call that may wait on storage, run off the window's thread (storageCalls); the window's
 * thread waits for it with awaitStorage and takes its result. The call sees plain data only.
 */
template <typename Result> class StorageCall {
public:
    explicit StorageCall(std::function<Result()> call)
        : answer_(std::make_shared<Answer>())
    {
        storageCalls::run([answer = answer_, call = std::move(call)] { answer->give(call()); });
    }

    StorageWaitEnd await(const StorageWaitRules& rules) { return awaitStorage(*answer_, rules); }
    bool answered() const { return answer_->answered(); }
    /** The result, once the wait ended as Answered. */
    Result take() { return answer_->take(); }

private:
    class Answer : public StorageAnswerBase {
    public:
        void give(Result result)
        {
            {
                const std::lock_guard lock(mutex_);
                result_ = std::move(result);
                answered_ = true;
            }
            tellAnswered();
        }
        Result take()
        {
            const std::lock_guard lock(mutex_);
            return std::move(*result_);
        }

    private:
        std::optional<Result> result_;
    };
    std::shared_ptr<Answer> answer_;
};

} // namespace orvanta
