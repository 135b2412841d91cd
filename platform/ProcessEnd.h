#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <sys/types.h>

#include "platform/FileDescriptor.h"

class QSocketNotifier;
class QTimer;

namespace orvanta {

/**
 * A started child process, from its start until it is reaped. With a QCoreApplication, the
 * kernel tells the event loop when the process ends (pidfd_open and a QSocketNotifier) and it is
 * reaped there and then. Whatever the process left running in its process group is killed
 * before it is reaped. Where no pidfd can be had (no descriptor left), the process is killed
 * and reaped at once by the constructor, which then calls nobody back.
 */
class ProcessEnd {
public:
    /** `whenReaped` is called once, right after the reap, from whichever call did it. */
    ProcessEnd(pid_t pid, std::function<void()> whenReaped);
    /** Closes the pidfd; neither signals nor reaps the process. */
    ~ProcessEnd();
    ProcessEnd(const ProcessEnd&) = delete;
    ProcessEnd& operator=(const ProcessEnd&) = delete;

    bool reaped() const { return reaped_; }
    void setWhenReaped(std::function<void()> whenReaped) { whenReaped_ = std::move(whenReaped); }
    /** Non-blocking; reaps the process when it has ended, and says whether it is reaped. */
    bool reapIfEnded();
    /** Non-blocking: SIGTERM to the group now, SIGKILL from the event loop after `grace`. */
    void terminate(std::chrono::milliseconds grace);
    /**
     * Blocking: SIGTERM, the end awaited until `deadline`, then SIGKILL to the group and reap.
     * A program that a moment after the kill has still not ended (stuck in the kernel) is left
     * unreaped rather than waited for.
     */
    void finishBy(std::chrono::steady_clock::time_point deadline);

private:
    bool leaderEnded();
    void awaitEnd(std::chrono::steady_clock::time_point deadline);
    void killGroupAndReap();
    void markReaped();

    pid_t pid_;
    bool reaped_ = false;
    FileDescriptor pidFd_; // outlives the notifier watching it
    std::unique_ptr<QSocketNotifier> endTold_;
    std::unique_ptr<QTimer> kill_;
    std::function<void()> whenReaped_;
};

/**
 * Keeps a process whose owner went while it still ran until it is reaped; `end` should have
 * been told to terminate. Whatever is still kept when the QCoreApplication goes is finished
 * then (finishKeptProcesses).
 */
void keepUntilReaped(std::unique_ptr<ProcessEnd> end);

/** Blocking, for program exit: finishes every kept process by `deadline`, then kills the rest. */
void finishKeptProcesses(std::chrono::steady_clock::time_point deadline);

/** How many kept processes have not been reaped yet. */
int keptProcessesRunning();

} // namespace orvanta
