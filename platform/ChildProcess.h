#pragma once

#include <vector>

#include <sys/types.h>

#include "platform/Path.h"

namespace orvanta {

/** One started program; never leaves a process behind. */
class ChildProcess {
public:
    /**
     * Starts `program` directly (posix_spawn, no shell) with argv = {program, args...} as bytes,
     * stdin from /dev/null, stdout to `stdoutFd` (dup'ed into fd 1 in the child), stderr to
     * /dev/null, in a process group of its own so stopping it also stops its children. A program
     * that cannot be started leaves started() false; no exception.
     */
    ChildProcess(const Path& program, const std::vector<Path>& args, int stdoutFd);
    /** stop() */
    ~ChildProcess();

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    /**
     * Non-blocking; true once the program has ended (or was never started). When it has ended,
     * whatever it left running in its process group is killed before it is reaped.
     */
    bool finished();
    /**
     * If still running: SIGTERM to the group, up to 500 ms for the program to end, then SIGKILL
     * to the group and reap. Bounded.
     */
    void stop();
    /** The process id, which is also its process group id; -1 when not started. */
    pid_t pid() const { return pid_; }

private:
    bool leaderEnded();
    void killGroupAndReap();

    pid_t pid_ = -1;
    bool reaped_ = false;
};

} // namespace orvanta
