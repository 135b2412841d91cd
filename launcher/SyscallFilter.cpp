#include "SyscallFilter.h"

#include <cerrno>
#include <cstdint>
#include <initializer_list>

#include <fcntl.h>
#include <linux/seccomp.h>
#include <pthread.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace orvanta::confine {

namespace {

/**
 * The gate: a thread of the launcher that the filter does not cover (a filter covers the thread
 * that loads it). It takes the filter's listener and lets the launcher's exec go on; the exec
 * ends the gate with every other thread, and the listener, which closes on exec, goes with it.
 * Without a listener the kernel fails every exec the filter hands it, so the tool gets none.
 */
void* runGate(void* channel)
{
    const int from = static_cast<int>(reinterpret_cast<std::intptr_t>(channel));
    int listener = -1;
    const bool received = ::read(from, &listener, sizeof listener) == sizeof listener;
    ::close(from);
    if (!received)
        return nullptr;
    seccomp_notif* request = nullptr;
    seccomp_notif_resp* response = nullptr;
    if (seccomp_notify_alloc(&request, &response) == 0 &&
        seccomp_notify_receive(listener, request) == 0) {
        response->id = request->id;
        response->error = 0;
        response->val = 0;
        response->flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
        seccomp_notify_respond(listener, response);
    }
    // Whatever went wrong, the exec waiting on it then fails instead of waiting for ever.
    ::close(listener);
    return nullptr;
}

bool allowAll(scmp_filter_ctx filter, std::initializer_list<int> calls)
{
    for (const int call : calls)
        if (seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) != 0)
            return false;
    return true;
}

bool addRules(scmp_filter_ctx filter)
{
    bool ok = allowAll(filter, {SCMP_SYS(read),
                                SCMP_SYS(pread64),
                                SCMP_SYS(readv),
                                SCMP_SYS(write),
                                SCMP_SYS(writev),
                                SCMP_SYS(close),
                                SCMP_SYS(lseek),
                                SCMP_SYS(fstat),
                                SCMP_SYS(newfstatat),
                                SCMP_SYS(stat),
                                SCMP_SYS(lstat),
                                SCMP_SYS(statx),
                                SCMP_SYS(access),
                                SCMP_SYS(faccessat),
                                SCMP_SYS(faccessat2),
                                SCMP_SYS(readlink),
                                SCMP_SYS(readlinkat),
                                SCMP_SYS(getcwd),
                                SCMP_SYS(fcntl),
                                SCMP_SYS(brk),
                                SCMP_SYS(mmap),
                                SCMP_SYS(munmap),
                                SCMP_SYS(mprotect),
                                SCMP_SYS(mremap),
                                SCMP_SYS(madvise),
                                SCMP_SYS(arch_prctl),
                                SCMP_SYS(set_tid_address),
                                SCMP_SYS(set_robust_list),
                                SCMP_SYS(rseq),
                                SCMP_SYS(getrlimit),
                                SCMP_SYS(getrandom),
                                SCMP_SYS(futex),
                                SCMP_SYS(sched_yield),
                                SCMP_SYS(rt_sigaction),
                                SCMP_SYS(rt_sigprocmask),
                                SCMP_SYS(rt_sigreturn),
                                SCMP_SYS(sigaltstack),
                                SCMP_SYS(nanosleep),
                                SCMP_SYS(clock_nanosleep),
                                SCMP_SYS(clock_gettime),
                                SCMP_SYS(clock_getres),
                                SCMP_SYS(gettimeofday),
                                SCMP_SYS(time),
                                SCMP_SYS(pause),
                                SCMP_SYS(getpid),
                                SCMP_SYS(gettid),
                                SCMP_SYS(getuid),
                                SCMP_SYS(geteuid),
                                SCMP_SYS(getgid),
                                SCMP_SYS(getegid),
                                SCMP_SYS(uname),
                                SCMP_SYS(exit),
                                SCMP_SYS(exit_group)});
    // Opening is reading only: any flag that writes, creates, truncates or appends is refused.
    const scmp_datum_t writing = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND | __O_TMPFILE;
    ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(openat), 1,
                                SCMP_A2(SCMP_CMP_MASKED_EQ, writing, 0)) == 0;
    // Limits may be read, never set (the C library asks for the stack's).
    ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(prlimit64), 1,
                                SCMP_A2(SCMP_CMP_EQ, 0)) == 0;
    // Whether stdout is a terminal decides stdio's buffering; the answer must be the true one.
    ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(ioctl), 1,
                                SCMP_A1(SCMP_CMP_EQ, TCGETS)) == 0;
    // abort() and raise() signal the process itself, whose id the exec keeps.
    const scmp_datum_t self = static_cast<scmp_datum_t>(::getpid());
    for (const int call : {SCMP_SYS(kill), SCMP_SYS(tkill), SCMP_SYS(tgkill)})
        ok = ok &&
             seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 1, SCMP_A0(SCMP_CMP_EQ, self)) == 0;
    for (const int call : {SCMP_SYS(execve), SCMP_SYS(execveat)})
        ok = ok && seccomp_rule_add(filter, SCMP_ACT_NOTIFY, call, 0) == 0;
    return ok;
}

} // namespace

int startExecGate()
{
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0)
        return -1;
    pthread_t gate;
    void* from = reinterpret_cast<void*>(static_cast<std::intptr_t>(channel[0]));
    if (::pthread_create(&gate, nullptr, runGate, from) != 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return -1;
    }
    ::pthread_detach(gate);
    return channel[1];
}

bool loadSyscallFilter(int gate)
{
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ERRNO(EPERM));
    if (!filter) {
        ::close(gate);
        return false;
    }
    bool ok = seccomp_attr_set(filter, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS) == 0 &&
              addRules(filter) && seccomp_load(filter) == 0;
    const int listener = ok ? seccomp_notify_fd(filter) : -1;
    ok = ok && listener >= 0 && ::write(gate, &listener, sizeof listener) == sizeof listener;
    ::close(gate);
    seccomp_release(filter);
    return ok;
}

} // namespace orvanta::confine
