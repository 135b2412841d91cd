#pragma once

// Runs orvanta-confine, or any program, as the program does: a child of this process, standard
// input from /dev/null, output into a file; bounded, so a hung tool fails the test.

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/Processes.h"
#include "support/ProgramRun.h"

namespace orvanta::test {

struct Outcome {
    std::string output;
    std::string errors; // standard error, where it was asked for
    int status = -1;    // as waitpid gives it
};

/**
 * Runs `program` with `arguments` as startProgram starts it, standard output into `outputPath`
 * and standard error into `errorPath` (/dev/null when empty), and waits for its end, bounded.
 */
inline Outcome run(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& outputPath, const std::string& errorPath = {})
{
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const pid_t pid = startProgram(argv, outputPath, errorPath);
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
