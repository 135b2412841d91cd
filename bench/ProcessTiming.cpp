/*
 * Times a child process from start to reaping, and turns a failed start or run into an exception,
 * so that no failed run yields a time.
 */
#include "bench/ProcessTiming.h"

#include <stdexcept>

#include <sys/wait.h>

#include "bench/Stopwatch.h"
#include "support/ProgramRun.h"

namespace orvanta::bench {

namespace {

std::string commandLine(const std::vector<std::string>& argv)
{
    std::string text;
    for (const std::string& arg : argv)
        text += (text.empty() ? "" : " ") + arg;
    return text;
}

} // namespace

double timeProcessMs(const std::vector<std::string>& argv)
{
    const Stopwatch watch;
    const pid_t pid = test::startProgram(argv);
    if (pid < 0)
        throw std::runtime_error("cannot start " + commandLine(argv));
    const int status = test::awaitProgram(pid);
    const double elapsed = watch.ms();
    // The exit status means something only after a normal exit; death by a signal counts as
    // failure too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("failed: " + commandLine(argv));
    return elapsed;
}

} // namespace orvanta::bench
