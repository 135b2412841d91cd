#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Path.h"

namespace orvanta {

class ProcessEnd;

/**
 * One started program; never leaves a process behind. Its end is an event: the kernel tells
 * the event loop (pidfd_open with a QSocketNotifier), which reaps it at once, so a program that
 * has ended never waits as a zombie for someone to look. Nothing here blocks the event loop's
 * thread, except finishLetGo() at program exit and, without a QCoreApplication, stop().
 */
class ChildProcess {
public:
    /** How long a stopped program may take to end after SIGTERM before its group is killed. */
    static constexpr std::chrono::milliseconds kStopGrace{500};

    /**
     * Starts `program` directly (posix_spawn, no shell) with argv = {program, args...} as bytes,
     * stdin from /dev/null, stdout to `stdoutFd` (dup'ed into fd 1 in the child), stderr to
     * `stderrFd` likewise, either to /dev/null when -1, in a process group of its own so stopping
     * it also stops its children. A program that cannot be started is finished() from the start;
     * no exception. One whose end could not be watched (no descriptor left for its pidfd) is
     * killed and reaped at once: finished() from the start, as for one that ended with no output.
     * The calling thread is the program's parent for the kernel: one that asks to die
     * with its parent dies when that thread ends, so start from a thread that outlives the
     * program (the window's thread does).
     *
     * `whenEnded` is called once, right after the program has ended and been reaped, from
     * whichever call reaped it: the event loop when the kernel tells the end, or finished() or
     * stop(). Never for a program that did not start or was killed at once, and never once this
     * object is gone.
     */
    ChildProcess(const Path& program, const std::vector<Path>& args, int stdoutFd,
                 int stderrFd = -1, std::function<void()> whenEnded = {});
    /**
     * Never blocks. A program that still runs is stopped as by stop() and handed over to a keeper
     * that reaps it when it ends; finishLetGo() ends whatever the keeper still holds.
     */
    ~ChildProcess();

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    /**
     * Non-blocking; true once the program has ended (or was never started). When it has ended,
     * whatever it left running in its process group is killed before it is reaped.
     */
    bool finished();
    /**
     * Non-blocking: if still running, SIGTERM to the group now, and SIGKILL to the group from the
     * event loop once kStopGrace has passed; the program is reaped as soon as its end is told.
     * Without a QCoreApplication there is no event loop to finish it, so this blocks for at most
     * kStopGrace and a moment for the kill instead.
     */
    void stop();
    /**
     * For program exit: ends every program whose ChildProcess was let go while it ran, waiting
     * at most `grace` for them to end after their SIGTERM, then killing their groups and
     * reaping them; one stuck in the kernel is left to it. Whatever is still running when the
     * QCoreApplication goes is killed then.
     */
    static void finishLetGo(std::chrono::milliseconds grace = kStopGrace);
    /** How many let-go programs have not been reaped yet. */
    static int letGoRunning();

private:
    std::unique_ptr<ProcessEnd> end_;
};

} // namespace orvanta
