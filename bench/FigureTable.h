#pragma once

#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace orvanta::bench {

/** What one benchmark stands for in the closing table. */
struct Figure {
    std::string name;      // the benchmark's registered name
    std::string unit;      // "ms" or "MiB"
    std::string reference; // what the reference column holds
    std::string target;    // how the target follows from the reference
};

/** Registers a figure for the table; the benchmark of the same name supplies its numbers. */
void describeFigure(Figure figure);

/**
 * Puts one repetition's numbers on the state as the counters "ours", "reference" and "target"
 * (all in the figure's unit), so that the JSON holds them and their medians.
 */
void recordFigure(benchmark::State& state, double ours, double reference, double target);

/**
 * The usual console output, then a table of every described figure: the median over the
 * repetitions of ours, the reference and the target, and whether ours is within the target.
 */
class FigureReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    struct Numbers {
        double ours = 0;
        double reference = 0;
        double target = 0;
        std::string error;
    };
    std::map<std::string, Numbers> numbers_;
};

} // namespace orvanta::bench
