#include "picture/ThreadPriority.h"

#include <thread>

#include <sys/resource.h>
#include <unistd.h>

namespace orvanta {

namespace {

constexpr int kLowestNice = 19;

} // namespace

void runAtPriority(ThreadPriority priority, const std::function<void()>& step)
{
    if (priority == ThreadPriority::Normal) {
        step();
        return;
    }
    std::thread low([&] {
        setOwnPriority(priority);
        step();
    });
    low.join();
}

// On Linux a nice value belongs to a thread, named by its id, not to the whole process.
bool setOwnPriority(ThreadPriority priority)
{
    return ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()),
                         priority == ThreadPriority::Lowest ? kLowestNice : 0) == 0;
}

ThreadPriority ownPriority()
{
    return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())) == kLowestNice
               ? ThreadPriority::Lowest
               : ThreadPriority::Normal;
}

} // namespace orvanta
