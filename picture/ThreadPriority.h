#pragma once

#include <functional>

namespace orvanta {

/** How much of the processor a thread may take from others. */
enum class ThreadPriority {
    /** Nice 0, as every thread of the program starts. */
    Normal,
    /**
     * Nice 19, the lowest a thread may take: next to a busy thread it gets a sixtieth of the
     * core. SCHED_IDLE would yield more, but a thread at it waited up to 1.7 s for the core to
     * notice that it was to stop, against 0.5 s at nice 19 and 0.2 s at 0 (docs/benchmark.md).
     */
    Lowest,
};

/**
 * Runs `step` at `priority` and returns when it has ended; at Lowest, on a thread of its own.
 * Without CAP_SYS_NICE a thread may lower its priority but not raise it again, and the threads
 * it makes are born as low, so the step must only compute: whatever may start or wake other
 * work is for the caller, after it.
 */
void runAtPriority(ThreadPriority priority, const std::function<void()>& step);

/** Sets the calling thread's priority; false when the system refuses. */
bool setOwnPriority(ThreadPriority priority);

/** The calling thread's priority, as the kernel has it. */
ThreadPriority ownPriority();

} // namespace orvanta
