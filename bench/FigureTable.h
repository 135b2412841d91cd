#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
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
 * Describes the figure and registers its benchmark as every figure is run: one iteration per
 * repetition, `repetitions` repetitions, timed by hand in milliseconds. Each repetition must
 * call recordFigure once.
 */
template <typename Function, typename... Arguments>
void registerFigure(const Figure& figure, int repetitions, Function function,
                    Arguments&&... arguments)
{
    describeFigure(figure);
    benchmark::RegisterBenchmark(figure.name.c_str(), function,
                                 std::forward<Arguments>(arguments)...)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(repetitions)
        ->Unit(benchmark::kMillisecond);
}

/**
 * Puts one repetition's numbers on the state as the counters "ours", "reference", "target" (all
 * in the figure's unit) and "ratio" (ours / target), so that the JSON holds them.
 */
void recordFigure(benchmark::State& state, double ours, double reference, double target);

/** Ours and the reference of one repetition, in milliseconds. */
struct TimedPair {
    double ours = 0;
    double reference = 0;
};

/**
 * Times both sides of one repetition, one right after the other, taking turns at which goes
 * first: whatever the machine does meanwhile falls on both alike, and neither always runs in
 * the caches, or the idle clock speed, the other leaves behind.
 */
TimedPair timeInTurn(const std::function<double()>& ours, const std::function<double()>& reference);

/** How many repetitions a figure registered with `usual` runs: `usual`, unless main set
 *  another count for every figure (--repetitions=N). */
int repetitionsFor(int usual);
void setRepetitionsForAll(int repetitions);

/**
 * The usual console output, aggregates only, then a table of every described figure: for ours,
 * the reference and ours / target, the median over the repetitions and beside it the median
 * absolute deviation; the target's median; and whether the median of ours / target is at most 1.
 */
class FigureReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    struct Samples {
        std::vector<double> ours;
        std::vector<double> reference;
        std::vector<double> target;
        std::vector<double> ratio;
        bool medianOnly = false; // registered to show aggregates only: no repetitions seen
        std::string error;
    };
    std::map<std::string, Samples> samples_;
};

} // namespace orvanta::bench
