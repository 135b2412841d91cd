#pragma once

#include <string>
#include <vector>

namespace orvanta::bench {

/**
 * Runs a program (looked up on PATH) with stdin, stdout and stderr on /dev/null, waits for it and
 * returns the wall-clock milliseconds from just before the spawn to just after it was reaped.
 * Throws when it cannot be started or does not exit with status 0.
 */
double timeProcessMs(const std::vector<std::string>& argv);

} // namespace orvanta::bench
