/*
 * Starts child programs with posix_spawnp, their standard streams redirected through file actions,
 * and collects their wait status. The process id from startProgram goes to awaitProgram once;
 * until then an ended child stays a zombie.
 */
#include "support/ProgramRun.h"

#include <cerrno>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace orvanta::test {

namespace {

class SpawnActions {
public:
    SpawnActions(const std::string& outputPath, const std::string& errorPath)
    {
        ::posix_spawn_file_actions_init(&actions_);
        ::posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
        addOutput(1, outputPath);
        addOutput(2, errorPath);
    }
    ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;

    const posix_spawn_file_actions_t* get() const { return &actions_; }

private:
    void addOutput(int fd, const std::string& path)
    {
        // Opened in the child at spawn time; O_TRUNC drops an earlier run's output.
        if (path.empty())
            ::posix_spawn_file_actions_addopen(&actions_, fd, "/dev/null", O_WRONLY, 0);
        else
            ::posix_spawn_file_actions_addopen(&actions_, fd, path.c_str(),
                                               O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }

    posix_spawn_file_actions_t actions_;
};

} // namespace

pid_t startProgram(const std::vector<std::string>& argv, const std::string& outputPath,
                   const std::string& errorPath)
{
    // These pointers lead into argv's own strings, so argv must stay unchanged until the spawn
    // returns, and must hold at least the program's name.
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const SpawnActions actions(outputPath, errorPath);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, args[0], actions.get(), nullptr, args.data(), environ) != 0)
        return -1;
    return pid;
}

int awaitProgram(pid_t pid)
{
    int status = 0;
    // A signal can interrupt the wait, which is then repeated. Do not pass startProgram's -1:
    // waitpid would take it as any child.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

} // namespace orvanta::test
