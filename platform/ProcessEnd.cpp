#include "platform/ProcessEnd.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <vector>

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

namespace orvanta {

namespace {

using Clock = std::chrono::steady_clock;

// How long a killed program is given to be gone; the kernel takes a moment to tear it down.
constexpr auto kKilledEnd = std::chrono::milliseconds(100);

} // namespace

ProcessEnd::ProcessEnd(pid_t pid, std::function<void()> whenReaped)
    : pid_(pid)
    // The system call itself: glibc 2.36's <sys/pidfd.h> declares pidfd_open without C linkage.
    , pidFd_(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)))
{
    if (!pidFd_.isOpen()) {
        // Every kernel the launcher runs on has pidfd_open; it fails only for want of a
        // descriptor or of memory. A process whose end nobody would be told of is not left to
        // run: it goes at once, before anyone listens, and its run has ended as one that
        // never started.
        killGroupAndReap();
        return;
    }
    whenReaped_ = std::move(whenReaped);
    if (!QCoreApplication::instance())
        return;
    endTold_ = std::make_unique<QSocketNotifier>(pidFd_.get(), QSocketNotifier::Read);
    QObject::connect(endTold_.get(), &QSocketNotifier::activated, [this] { reapIfEnded(); });
}

ProcessEnd::~ProcessEnd() = default;

bool ProcessEnd::reapIfEnded()
{
    if (!reaped_ && leaderEnded())
        killGroupAndReap();
    return reaped_;
}

void ProcessEnd::terminate(std::chrono::milliseconds grace)
{
    if (reaped_ || kill_)
        return;
    ::kill(-pid_, SIGTERM);
    kill_ = std::make_unique<QTimer>();
    kill_->setSingleShot(true);
    QObject::connect(kill_.get(), &QTimer::timeout, [this] {
        if (!reaped_)
            ::kill(-pid_, SIGKILL);
    });
    kill_->start(grace);
}

void ProcessEnd::finishBy(Clock::time_point deadline)
{
    if (reapIfEnded())
        return;
    ::kill(-pid_, SIGTERM);
    awaitEnd(deadline);
    if (reaped_)
        return;
    ::kill(-pid_, SIGKILL);
    awaitEnd(Clock::now() + kKilledEnd);
    // A program stuck in the kernel on storage that no longer answers ends only when the storage
    // does, which may be never; it is left to the kernel rather than waited for.
    if (!reaped_ && leaderEnded())
        killGroupAndReap();
}

/** Looks without reaping: while the ended leader is a zombie, its group id cannot be reused. */
bool ProcessEnd::leaderEnded()
{
    siginfo_t info{};
    int result;
    do {
        result = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        // Someone else reaped it; there is nothing left to wait for or to signal safely.
        markReaped();
        return false;
    }
    return info.si_pid == pid_;
}

void ProcessEnd::awaitEnd(Clock::time_point deadline)
{
    while (!reaped_ && !leaderEnded()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return;
        pollfd end{pidFd_.get(), POLLIN, 0};
        ::poll(&end, 1, static_cast<int>(left.count()));
    }
}

void ProcessEnd::killGroupAndReap()
{
    ::kill(-pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    markReaped();
}

void ProcessEnd::markReaped()
{
    if (reaped_)
        return;
    reaped_ = true;
    // A pidfd stays readable once its process has ended; the notifier must not fire again.
    if (endTold_)
        endTold_->setEnabled(false);
    if (kill_)
        kill_->stop();
    if (whenReaped_)
        whenReaped_();
}

namespace {

std::vector<std::unique_ptr<ProcessEnd>>& kept()
{
    static std::vector<std::unique_ptr<ProcessEnd>> ends;
    return ends;
}

bool finishAtApplicationEndAdded = false;

void finishAtApplicationEnd()
{
    finishAtApplicationEndAdded = false;
    // Each was told to end when it was let go; what still runs as the program goes is killed.
    finishKeptProcesses(Clock::now());
}

void forgetReaped()
{
    std::erase_if(kept(), [](const auto& end) { return end->reaped(); });
}

} // namespace

void keepUntilReaped(std::unique_ptr<ProcessEnd> end)
{
    if (!finishAtApplicationEndAdded) {
        qAddPostRoutine(finishAtApplicationEnd);
        finishAtApplicationEndAdded = true;
    }
    // Not at once: the notifier that told the end is still inside its own signal.
    end->setWhenReaped([] { QTimer::singleShot(0, QCoreApplication::instance(), forgetReaped); });
    kept().push_back(std::move(end));
}

void finishKeptProcesses(Clock::time_point deadline)
{
    std::vector<std::unique_ptr<ProcessEnd>> ends;
    ends.swap(kept());
    for (const auto& end : ends) {
        end->setWhenReaped({});
        end->finishBy(deadline);
    }
}

int keptProcessesRunning()
{
    return static_cast<int>(std::count_if(kept().begin(), kept().end(),
                                          [](const auto& end) { return !end->reaped(); }));
}

} // namespace orvanta
