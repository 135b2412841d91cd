#include "SyscallFilter.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include <fcntl.h>
#include <linux/seccomp.h>
#include <pthread.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace orvanta::confine {

namespace {

/** Where the gate hands the listener: -1 answers the exec itself, else a socket to the keeper. */
struct GateChannels {
    int from = -1;
    int keeper = -1;
};
GateChannels gateChannels;

void letTheExecThrough(int listener)
{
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
    seccomp_notify_free(request, response);
}

/** Sends `fd` over the Unix socket `to` (SCM_RIGHTS). */
void sendDescriptor(int to, int fd)
{
    char byte = 0;
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof fd)] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof fd);
    std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
    ::sendmsg(to, &message, MSG_NOSIGNAL);
}

/**
 * The gate: a thread of the launcher that the filter does not cover (a filter covers the thread
 * that loads it). It takes the filter's listener and lets the launcher's exec go on, or hands
 * the listener to the keeper that names refused calls, which then does so; the exec ends the
 * gate with every other thread, and the listener, which closes on exec, goes with it. Without a
 * listener the kernel fails every exec the filter hands it, so the tool gets none.
 */
void* runGate(void*)
{
    const GateChannels channels = gateChannels;
    int listener = -1;
    const bool received = ::read(channels.from, &listener, sizeof listener) == sizeof listener;
    ::close(channels.from);
    if (received && channels.keeper >= 0)
        sendDescriptor(channels.keeper, listener);
    else if (received)
        letTheExecThrough(listener);
    if (channels.keeper >= 0)
        ::close(channels.keeper);
    // Whatever went wrong, the exec waiting on it then fails instead of waiting for ever.
    if (received)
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

/**
 * The calls allowed with some arguments only. Each condition compares the whole 64-bit
 * register: a value with stray high bits is not the one allowed, so it is refused.
 */
bool addArgumentRules(scmp_filter_ctx filter)
{
    // Opening is reading files only. O_DIRECTORY is refused as well: a report tool lists no
    // folder (getdents64 is refused anyway), and __O_TMPFILE, which creates a file, is that bit
    // with one more, so either bit alone is enough to refuse it.
    constexpr scmp_datum_t kWriting = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND;
    constexpr scmp_datum_t kTmpfileBit = __O_TMPFILE & ~O_DIRECTORY;
    constexpr scmp_datum_t kRefusedOpen = kWriting | kTmpfileBit | O_DIRECTORY;
    bool ok = seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(openat), 1,
                               SCMP_A2(SCMP_CMP_MASKED_EQ, kRefusedOpen, 0)) == 0;
    // Its own limits may be read, never set (the C library asks for the stack's); another
    // process's limits are none of its business.
    ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(prlimit64), 2,
                                SCMP_A0(SCMP_CMP_EQ, 0), SCMP_A2(SCMP_CMP_EQ, 0)) == 0;
    // Whether stdout is a terminal decides stdio's buffering; the answer must be the true one.
    ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(ioctl), 1,
                                SCMP_A1(SCMP_CMP_EQ, TCGETS)) == 0;
    // The descriptor flags the C library reads and sets, nothing more: leases and F_SETOWN
    // let a process signal others (the lease break is sent by the kernel, so no signal rule
    // sees it), locks and leases hold up other programs opening the picture, and F_SETFL
    // would switch on O_ASYNC.
    for (const scmp_datum_t command : {F_GETFD, F_SETFD, F_GETFL})
        ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(fcntl), 1,
                                    SCMP_A1(SCMP_CMP_EQ, command)) == 0;
    return ok;
}

bool addRules(scmp_filter_ctx filter, bool nameRefusals)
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
    ok = ok && addArgumentRules(filter);
    // abort() and raise() signal the process itself, whose id the exec keeps.
    const scmp_datum_t self = static_cast<scmp_datum_t>(::getpid());
    for (const int call : {SCMP_SYS(kill), SCMP_SYS(tkill), SCMP_SYS(tgkill)})
        ok = ok &&
             seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 1, SCMP_A0(SCMP_CMP_EQ, self)) == 0;
    // Naming refusals hands every refused call to the keeper, exec among them.
    if (!nameRefusals)
        for (const int call : {SCMP_SYS(execve), SCMP_SYS(execveat)})
            ok = ok && seccomp_rule_add(filter, SCMP_ACT_NOTIFY, call, 0) == 0;
    return ok;
}

} // namespace

int startExecGate(int keeper)
{
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0)
        return -1;
    gateChannels = {channel[0], keeper};
    pthread_t gate;
    if (::pthread_create(&gate, nullptr, runGate, nullptr) != 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return -1;
    }
    ::pthread_detach(gate);
    return channel[1];
}

bool loadSyscallFilter(int gate, bool nameRefusals)
{
    const std::uint32_t refused = nameRefusals ? SCMP_ACT_NOTIFY : SCMP_ACT_ERRNO(EPERM);
    scmp_filter_ctx filter = seccomp_init(refused);
    if (!filter) {
        ::close(gate);
        return false;
    }
    bool ok = seccomp_attr_set(filter, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS) == 0 &&
              addRules(filter, nameRefusals) && seccomp_load(filter) == 0;
    const int listener = ok ? seccomp_notify_fd(filter) : -1;
    ok = ok && listener >= 0 && ::write(gate, &listener, sizeof listener) == sizeof listener;
    ::close(gate);
    seccomp_release(filter);
    return ok;
}

} // namespace orvanta::confine
