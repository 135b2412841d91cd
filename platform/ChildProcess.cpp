#include "platform/ChildProcess.h"

#include <csignal>
#include <utility>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <QCoreApplication>

#include "platform/ProcessEnd.h"

extern char** environ;

namespace orvanta {

namespace {

class SpawnActions {
public:
    SpawnActions(int stdoutFd, int stderrFd)
    {
        ::posix_spawn_file_actions_init(&actions_);
        // The dups come first so a descriptor of 0 to 2 survives the redirections below (the
        // second dup reads a stderrFd of 1 after the first has replaced it).
        for (const auto& [from, to] : {std::pair{stdoutFd, STDOUT_FILENO},
                                      std::pair{stderrFd, STDERR_FILENO}}) {
            if (from >= 0)
                ::posix_spawn_file_actions_adddup2(&actions_, from, to);
            else
                ::posix_spawn_file_actions_addopen(&actions_, to, "/dev/null", O_WRONLY, 0);
        }
        ::posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        // Descriptors the GUI opened without O_CLOEXEC are none of the tool's business.
        ::posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
    }
    ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    const posix_spawn_file_actions_t* get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

class SpawnAttributes {
public:
    SpawnAttributes()
    {
        ::posix_spawnattr_init(&attributes_);
        // Group id 0: the child leads a group of its own, so one kill reaches all it starts.
        ::posix_spawnattr_setpgroup(&attributes_, 0);
        // Signals this process blocks or ignores (SIGPIPE, say) must not carry over to the tool.
        sigset_t none;
        sigemptyset(&none);
        ::posix_spawnattr_setsigmask(&attributes_, &none);
        sigset_t all;
        sigfillset(&all);
        ::posix_spawnattr_setsigdefault(&attributes_, &all);
        ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                                     POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    const posix_spawnattr_t* get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

std::vector<char*> argumentVector(const Path& program, const std::vector<Path>& args)
{
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const Path& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    return argv;
}

} // namespace

ChildProcess::ChildProcess(const Path& program, const std::vector<Path>& args, int stdoutFd,
                           int stderrFd, std::function<void()> whenEnded)
{
    const SpawnActions actions(stdoutFd, stderrFd);
    const SpawnAttributes attributes;
    std::vector<char*> argv = argumentVector(program, args);
    pid_t pid = -1;
    if (::posix_spawn(&pid, program.c_str(), actions.get(), attributes.get(), argv.data(),
                      environ) == 0)
        end_ = std::make_unique<ProcessEnd>(pid, std::move(whenEnded));
}

ChildProcess::~ChildProcess()
{
    // Whoever asked to be called back goes with this object.
    if (end_)
        end_->setWhenReaped({});
    stop();
    // Told to end but not yet ended: the keeper reaps it when the kernel tells its end.
    if (end_ && !end_->reaped())
        keepUntilReaped(std::move(end_));
}

bool ChildProcess::finished()
{
    return !end_ || end_->reapIfEnded();
}

void ChildProcess::stop()
{
    if (!end_ || end_->reapIfEnded())
        return;
    if (QCoreApplication::instance())
        end_->terminate(kStopGrace);
    else
        end_->finishBy(std::chrono::steady_clock::now() + kStopGrace);
}

void ChildProcess::finishLetGo(std::chrono::milliseconds grace)
{
    finishKeptProcesses(std::chrono::steady_clock::now() + grace);
}

int ChildProcess::letGoRunning()
{
    return keptProcessesRunning();
}

} // namespace orvanta
