#include "NamedRefusals.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <poll.h>
#include <seccomp.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvanta::confine {

namespace {

// Enough for every call a future C library might add; a tool looping on one refused call must
// not fill the program's log.
constexpr int kNamedAtMost = 32;

/** The descriptor sent over `from` (SCM_RIGHTS), or -1 when none came. */
int receiveDescriptor(int from)
{
    char byte = 0;
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    if (::recvmsg(from, &message, MSG_CMSG_CLOEXEC) != 1)
        return -1;
    const cmsghdr* header = CMSG_FIRSTHDR(&message);
    if (!header || header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS)
        return -1;
    int fd = -1;
    std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
    return fd;
}

bool isExec(const seccomp_notif& request)
{
    return request.data.nr == SYS_execve || request.data.nr == SYS_execveat;
}

void name(int log, const seccomp_notif& request)
{
    char* call = seccomp_syscall_resolve_num_arch(request.data.arch, request.data.nr);
    const auto argument = [&](int n) { return static_cast<unsigned long long>(request.data.args[n]); };
    ::dprintf(log, "orvanta-confine: refused %s(%#llx, %#llx, %#llx)\n", call ? call : "?",
              argument(0), argument(1), argument(2));
    std::free(call);
}

/** Answers until the tool has ended or no process is left under the filter. */
void answer(int listener, pid_t tool, int log)
{
    seccomp_notif* request = nullptr;
    seccomp_notif_resp* response = nullptr;
    if (seccomp_notify_alloc(&request, &response) != 0)
        return;
    const int toolEnd = static_cast<int>(::syscall(SYS_pidfd_open, tool, 0));
    bool execDone = false;
    int named = 0;
    for (;;) {
        pollfd watched[] = {{listener, POLLIN, 0}, {toolEnd, POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0 && errno != EINTR)
            break;
        if (watched[1].revents != 0 || (watched[0].revents & (POLLHUP | POLLERR)) != 0)
            break;
        if ((watched[0].revents & POLLIN) == 0)
            continue;
        // The kernel takes only a zeroed request.
        std::memset(request, 0, sizeof *request);
        if (seccomp_notify_receive(listener, request) != 0)
            continue; // the caller ended meanwhile
        std::memset(response, 0, sizeof *response);
        response->id = request->id;
        if (isExec(*request) && !execDone && request->pid == static_cast<unsigned>(tool)) {
            execDone = true;
            response->flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
        } else {
            response->error = isExec(*request) ? -ENOSYS : -EPERM;
            if (named++ < kNamedAtMost)
                name(log, *request);
        }
        seccomp_notify_respond(listener, response);
    }
    if (named > kNamedAtMost)
        ::dprintf(log, "orvanta-confine: %d more calls refused\n", named - kNamedAtMost);
    if (toolEnd >= 0)
        ::close(toolEnd);
    seccomp_notify_free(request, response);
}

/** Ends this process as the tool ended, so that the program sees the tool's own status. */
[[noreturn]] void endAsTool(pid_t tool)
{
    int status = 0;
    while (::waitpid(tool, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        std::_Exit(WEXITSTATUS(status));
    const int signal = WTERMSIG(status);
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    std::_Exit(128 + signal);
}

} // namespace

void keepNamingRefusals(pid_t tool, int channel, int log)
{
    const int listener = receiveDescriptor(channel);
    ::close(channel);
    if (listener >= 0) {
        answer(listener, tool, log);
        ::close(listener);
    }
    endAsTool(tool);
}

} // namespace orvanta::confine
