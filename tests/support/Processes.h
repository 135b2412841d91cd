#pragma once

// Waiting as the program does (with the event loop running), and what /proc tells of this
// process, its children and their groups.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fstream>

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <QCoreApplication>

#include "platform/Failure.h"
#include "support/Failures.h"

namespace orvanta::test {

using namespace std::chrono_literals;

/**
 * Polls `condition` until it holds or `timeout` passes; true when it held. The event loop runs
 * meanwhile, as it does in the program: a stopped tool is killed and reaped from there.
 */
inline bool waitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = 10s)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

/**
 * A file's bytes; empty when it cannot be read. Read with plain system calls: a /proc file of a
 * process that ends meanwhile fails with ESRCH, which the standard streams turn into an exception.
 */
inline std::string fileBytes(const std::string& path)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return {};
    std::string bytes;
    char buffer[4096];
    while (true) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            bytes.clear();
            break;
        }
        if (count == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(descriptor);
    return bytes;
}

/** State letter and process group from /proc/<pid>/stat; nullopt when the process is gone. */
struct ProcessState {
    char state = '?';
    pid_t parent = 0;
    pid_t group = 0;
};

inline std::optional<ProcessState> processState(pid_t pid)
{
    const std::string stat = fileBytes("/proc/" + std::to_string(pid) + "/stat");
    // The command name may hold blanks and parentheses; the fields follow the last ')'.
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    ProcessState result;
    int parent = 0;
    long group = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d %ld", &result.state, &parent, &group) != 3)
        return std::nullopt;
    result.parent = static_cast<pid_t>(parent);
    result.group = static_cast<pid_t>(group);
    return result;
}

inline bool isRunning(const std::optional<ProcessState>& state)
{
    return state && state->state != 'Z' && state->state != 'X';
}

/** True when the process no longer runs: gone, or a zombie nobody has reaped yet. */
inline bool processEnded(pid_t pid)
{
    return !isRunning(processState(pid));
}

/** The processes in /proc whose state `wanted` accepts. */
inline std::vector<pid_t> processesWhere(const std::function<bool(const ProcessState&)>& wanted)
{
    std::vector<pid_t> found;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr)
        return found;
    while (const dirent* entry = ::readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
        if (pid <= 0)
            continue;
        const auto state = processState(pid);
        if (state && wanted(*state))
            found.push_back(pid);
    }
    ::closedir(proc);
    return found;
}

/** Processes of the group that still run (zombies left to init do not count). */
inline std::vector<pid_t> liveGroupMembers(pid_t group)
{
    return processesWhere(
        [group](const ProcessState& state) { return isRunning(state) && state.group == group; });
}

/**
 * This process's children, zombies included: the tools it started and has not reaped. (A tool
 * runs confined and can leave no trace of its own, such as a file with its process id.)
 */
inline std::vector<pid_t> childProcesses()
{
    return processesWhere([](const ProcessState& state) { return state.parent == ::getpid(); });
}

/**
 * The child of this process that `before` (its children a moment ago) does not hold; -1 where
 * there is none: a program that did not start, or one already reaped.
 */
inline pid_t newChild(const std::vector<pid_t>& before)
{
    for (const pid_t pid : childProcesses())
        if (std::find(before.begin(), before.end(), pid) == before.end())
            return pid;
    return -1;
}

/** Children that still run (zombies not yet reaped do not count). */
inline std::vector<pid_t> runningChildren()
{
    std::vector<pid_t> running;
    for (const pid_t pid : childProcesses())
        if (isRunning(processState(pid)))
            running.push_back(pid);
    return running;
}

/** Bytes this process has read through read() and its kin so far (/proc/self/io, "rchar"). */
inline long long bytesReadSoFar()
{
    std::ifstream io("/proc/self/io");
    std::string field;
    long long value = 0;
    while (io >> field >> value) {
        if (field == "rchar:")
            return value;
    }
    return -1;
}

/** The kernel's Landlock ABI version; 0 without Landlock. */
inline int landlockAbi()
{
    const long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, 1U);
    return abi < 0 ? 0 : static_cast<int>(abi);
}

/** Sets or unsets an environment variable for one scope. */
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::optional<std::string>& value)
        : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        apply(value);
    }
    ~ScopedEnvironment() { apply(old_); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    void apply(const std::optional<std::string>& value)
    {
        if (value)
            ::setenv(name_, value->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    const char* name_;
    std::optional<std::string> old_;
};

} // namespace orvanta::test
