#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "picture/PictureWorkers.h"
#include "platform/StorageCalls.h"
#include "wait/Wait.h"

namespace orvanta {

/** The shared end of a storage call: whether it answered, and the notice that it did. */
class StorageAnswerBase {
public:
    bool answered() const;
    /** What a wait for the answer is until. */
    Until untilAnswered();

protected:
    void tellAnswered();
    mutable std::mutex mutex_;
    bool answered_ = false;

private:
    FinishNotice notice_;
};

/**
 * A call that may wait on storage, run off the window's thread (storageCalls); the window's
 * thread waits for it with await() and takes its result. The call sees plain data only.
 */
template <typename Result> class StorageCall {
public:
    explicit StorageCall(std::function<Result()> call)
        : answer_(std::make_shared<Answer>())
    {
        storageCalls::run([answer = answer_, call = std::move(call)] { answer->give(call()); });
    }

    /** Waits for the answer; a storage wait is patient at the end unless the rules say else. */
    WaitEnd await(const WaitRules& rules) { return waitFor(answer_->untilAnswered(), rules); }
    bool answered() const { return answer_->answered(); }
    /** The result, once the wait ended as Done. */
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

/** The rules of a wait for storage: patient at the end, with the user's input as given. */
inline WaitRules storageWait(InputRule input, const WaitLine* line = nullptr)
{
    return {.input = input, .atEnd = AtEnd::Patience, .line = line};
}

} // namespace orvanta
