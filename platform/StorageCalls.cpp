#include "platform/StorageCalls.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace orvanta {

namespace {

class RunningCalls {
public:
    void add()
    {
        const std::lock_guard lock(mutex_);
        ++count_;
    }
    void remove()
    {
        {
            const std::lock_guard lock(mutex_);
            --count_;
        }
        changed_.notify_all();
    }
    bool waitForNone(std::chrono::milliseconds patience)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, patience, [this] { return count_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

RunningCalls& runningCalls()
{
    // Never destroyed: a call stuck on a mount may return while the program's statics go.
    static auto* const calls = new RunningCalls;
    return *calls;
}

} // namespace

namespace storageCalls {

void run(std::function<void()> call)
{
    runningCalls().add();
    std::thread([call = std::move(call)]() mutable {
        call();
        call = nullptr; // what the call holds goes before it counts as returned
        runningCalls().remove();
    }).detach();
}

bool ended(std::chrono::milliseconds patience)
{
    return runningCalls().waitForNone(patience);
}

} // namespace storageCalls

} // namespace orvanta
