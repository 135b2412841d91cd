#pragma once

namespace orvanta::confine {

/**
 * Starts the gate, a thread that lets exactly one exec through: this thread's own exec of the
 * tool. Call while nothing is confined yet; returns the gate's end of a pipe, -1 when it cannot
 * be started.
 */
int startExecGate();

/**
 * Loads the allow-list of system calls a report tool needs, for this process and whatever it
 * executes: reading files (openat without any flag that writes, creates or truncates), mapping
 * memory, writing to descriptors it already has, sleeping, signals to itself only, ending.
 * Everything else fails with EPERM; calls of another architecture kill the process. exec is
 * handed to the gate behind `gate` (from startExecGate), which allows the first and then goes
 * away, so that every later exec fails with ENOSYS. Closes `gate`. False when the filter could
 * not be loaded or handed over: the caller must then not run the tool.
 */
bool loadSyscallFilter(int gate);

} // namespace orvanta::confine
