#pragma once

// Runs orvanta-confine, or any program, as the program does: a child of this process, standard
// input from /dev/null, output into a file; bounded, so a hung tool fails the test.

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ReportTestSupport.h"

extern char** environ;

namespace orvanta::test {

struct Outcome {
    std::string output;
    std::string errors; // standard error, where it was asked for
    int status = -1;    // as waitpid gives it
};

/**
 * Starts `program` with `arguments` and this process's environment, standard input from
 * /dev/null, standard output into `outputPath` and standard error into `errorPath` (/dev/null
 * when empty); its process id, or -1 when it could not start.
 */
inline pid_t spawn(std::string program, const std::vector<std::string>& arguments,
                   const std::string& outputPath, const std::string& errorPath = {})
{
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv = {program.data()};
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::posix_spawn_file_actions_addopen(&actions, 2,
                                       errorPath.empty() ? "/dev/null" : errorPath.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

/** Runs `program` as `spawn` starts it and waits for its end, bounded. */
inline Outcome run(std::string program, const std::vector<std::string>& arguments,
                   const std::string& outputPath, const std::string& errorPath = {})
{
    const pid_t pid = spawn(program, arguments, outputPath, errorPath);
    Outcome outcome;
    EXPECT_GT(pid, 0) << program;
    if (pid <= 0)
        return outcome;
    // Long enough for the CPU limit to end a spinning tool on a loaded machine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (::waitpid(pid, &outcome.status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &outcome.status, 0);
            ADD_FAILURE() << "the confined tool did not end";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    outcome.output = fileBytes(outputPath);
    if (!errorPath.empty())
        outcome.errors = fileBytes(errorPath);
    return outcome;
}

/** Runs the launcher with `arguments`, as the program does. */
inline Outcome runConfined(const std::vector<std::string>& arguments,
                           const std::string& outputPath, const std::string& errorPath = {})
{
    return run(ORVANTA_CONFINER, arguments, outputPath, errorPath);
}

/**
 * The Landlock ABIs the launcher can be made to use on this kernel, newest first, down to 0
 * (none): every ABI from 7 down, each at most the kernel's.
 */
inline std::vector<int> simulatedLandlockAbis()
{
    std::vector<int> abis;
    for (int abi = 7; abi >= 0; --abi) {
        const int used = std::min(abi, landlockAbi());
        if (abis.empty() || abis.back() != used)
            abis.push_back(used);
    }
    return abis;
}

inline std::string landlockAbiOption(int abi)
{
    return "--landlock-abi=" + std::to_string(abi);
}

} // namespace orvanta::test
