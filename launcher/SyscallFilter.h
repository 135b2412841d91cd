#pragma once

namespace orvanta::confine {

/**
 * Starts the gate, a thread that lets exactly one exec through: this thread's own exec of the
 * tool. With `keeper` (a Unix socket, or -1) it hands the filter's listener over that socket
 * instead, and the keeper (NamedRefusals.h) lets the exec through. Call while nothing is
 * confined yet; returns the gate's end of a pipe, -1 when it cannot be started. The gate closes
 * `keeper`.
 */
int startExecGate(int keeper);

/**
 * Loads the allow-list of system calls a report tool needs, for this process and whatever it
 * executes, each with only the arguments a report tool uses: reading files (openat without any
 * flag that writes, creates, truncates or opens a folder), mapping memory, writing to
 * descriptors it already has, reading and setting its descriptors' flags (fcntl F_GETFD,
 * F_SETFD, F_GETFL; no locks, leases or signal owners), reading its own limits, sleeping,
 * signals to itself only, ending. Everything else fails with EPERM; calls of another
 * architecture kill the process. exec is handed to the gate behind `gate` (from
 * startExecGate), which allows the first and then goes away, so that every later exec fails
 * with ENOSYS. With `nameRefusals`, every refused call goes to the keeper instead, which names
 * it and refuses it the same way. Closes `gate`. False when the filter could not be loaded or
 * handed over: the caller must then not run the tool.
 */
bool loadSyscallFilter(int gate, bool nameRefusals);

} // namespace orvanta::confine
