#include "platform/ProcessEnd.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

namespace orvanta {

namespace {

using Clock = std::chrono::steady_clock;

// Only where the kernel cannot tell a process's end (no pidfd_open): how often to look instead.
constexpr auto kFallbackLook = std::chrono::milliseconds(20);
// How long a killed program is given to be gone; the kernel takes a moment to tear it down.
constexpr auto kKilledEnd = std::chrono::milliseconds(100);

FileDescriptor openPidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return FileDescriptor(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#else
    return FileDescriptor();
#endif
}

} // namespace

ProcessEnd::ProcessEnd(pid_t pid, std::function<void()> whenReaped)
    : pid_(pid)
    , pidFd_(openPidFd(pid))
    , whenReaped_(std::move(whenReaped))
{
    if (!QCoreApplication::instance())
        return;
    if (pidFd_.isOpen()) {
        endTold_ = std::make_unique<QSocketNotifier>(pidFd_.get(), QSocketNotifier::Read);
        QObject::connect(endTold_.get(), &QSocketNotifier::activated, [this] { reapIfEnded(); });
    } else {
        look_ = std::make_unique<QTimer>();
        QObject::connect(look_.get(), &QTimer::timeout, [this] { reapIfEnded(); });
        look_->start(kFallbackLook);
    }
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
        if (pidFd_.isOpen()) {
            pollfd end{pidFd_.get(), POLLIN, 0};
            ::poll(&end, 1, static_cast<int>(left.count()));
        } else {
            std::this_thread::sleep_for(std::min(left, kFallbackLook));
        }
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
    if (look_)
        look_->stop();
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
