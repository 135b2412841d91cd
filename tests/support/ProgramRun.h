#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace orvanta::test {

/**
 * Starts argv[0] (looked up on PATH when it holds no "/") with `argv` and this process's
 * environment, standard input from /dev/null, standard output into `outputPath` and standard
 * error into `errorPath` (each created or emptied; /dev/null when empty). Its process id, or -1
 * when it could not start.
 */
pid_t startProgram(const std::vector<std::string>& argv, const std::string& outputPath = {},
                   const std::string& errorPath = {});

/** Waits for a started program's end; its status as waitpid gives it. */
int awaitProgram(pid_t pid);

} // namespace orvanta::test
