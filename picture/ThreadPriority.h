#pragma once

#include <functional>

namespace orvanta {

/** How much of the processor a thread may take from others. */
enum class ThreadPriority {
    /** The system's default policy (SCHED_OTHER), as every thread starts. */
    Normal,
    /** SCHED_IDLE: the thread runs only where no other wants the core. */
    Idle,
};

/**
 * Runs `step` at `priority` and returns when it has ended; at Idle, on a thread of its own.
 * Without CAP_SYS_NICE a thread may enter SCHED_IDLE but not leave it, and the threads it
 * makes are born idle too, so the step must only compute: whatever may start or wake other
 * work is for the caller, after it.
 */
void runAtPriority(ThreadPriority priority, const std::function<void()>& step);

/** Sets the calling thread's priority; false when the system refuses. */
bool setOwnPriority(ThreadPriority priority);

/** The calling thread's priority, as the kernel has it. */
ThreadPriority ownPriority();

} // namespace orvanta
