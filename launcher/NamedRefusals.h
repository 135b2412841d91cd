#pragma once

#include <sys/types.h>

namespace orvanta::confine {

/**
 * The keeper, for a user or packager hunting a broken report: a process of its own, the tool's
 * parent, outside the filter. It takes the filter's listener from the socket `channel` (the
 * gate sends it, see startExecGate), lets the tool's own exec through, and answers every other
 * call the filter hands it as the filter refuses it otherwise (exec with ENOSYS, anything else
 * with EPERM), so the tool sees no difference, while writing one line to `log` for each:
 * "orvanta-confine: refused NAME(ARG0, ARG1, ARG2)", at most a few dozen in all. Ends when the
 * tool ends, with the tool's status.
 */
[[noreturn]] void keepNamingRefusals(pid_t tool, int channel, int log);

} // namespace orvanta::confine
