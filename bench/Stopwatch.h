#pragma once

#include <chrono>

namespace orvanta::bench {

/** Wall-clock time since construction, the one clock every figure and reference is timed by. */
class Stopwatch {
public:
    double ms() const
    {
        return std::chrono::duration<double, std::milli>(Clock::now() - start_).count();
    }

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point start_ = Clock::now();
};

} // namespace orvanta::bench
