#include "picture/ThreadPriority.h"

#include <thread>

#include <sched.h>

namespace orvanta {

void runAtPriority(ThreadPriority priority, const std::function<void()>& step)
{
    if (priority == ThreadPriority::Normal) {
        step();
        return;
    }
    std::thread idle([&] {
        setOwnPriority(priority);
        step();
    });
    idle.join();
}

// On Linux these calls, given 0, act on the calling thread alone, not on its process.
bool setOwnPriority(ThreadPriority priority)
{
    const sched_param param{};
    return ::sched_setscheduler(0, priority == ThreadPriority::Idle ? SCHED_IDLE : SCHED_OTHER,
                                &param) == 0;
}

ThreadPriority ownPriority()
{
    return ::sched_getscheduler(0) == SCHED_IDLE ? ThreadPriority::Idle : ThreadPriority::Normal;
}

} // namespace orvanta
