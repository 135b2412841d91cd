// What running jhead confined costs: jhead on the 24 MP camera-like file, alone and through
// orvanta-confine as the program runs it, the two taken in turn in every repetition.

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/Benches.h"
#include "bench/FigureTable.h"
#include "bench/ProcessTiming.h"
#include "report/ReportRun.h"
#include "report/ToolLookup.h"

namespace orvanta::bench {

namespace {

constexpr int kRepetitions = 41;
constexpr double kAllowanceMs = 15;

struct ToolCommands {
    std::vector<std::string> alone;
    std::vector<std::string> confined;
};

// Looks both programs up anew and throws when either is missing. The figures call it ahead of
// their loops, so the lookup stays out of the measured time.
ToolCommands toolCommands(const std::string& picture)
{
    const Path jhead = findJhead();
    const Path launcher = findConfiner();
    if (jhead.empty() || launcher.empty())
        throw std::runtime_error("jhead or orvanta-confine not found");
    // What follows "--" is the same command as the one run alone, so the two timings differ by
    // what the launcher adds.
    return {{jhead, picture},
            {launcher, "--output-limit=" + std::to_string(kReportLimit), "--", jhead, picture}};
}

void unconfinedFigure(benchmark::State& state, const std::string& picture)
{
    const ToolCommands commands = toolCommands(picture);
    for (auto _ : state) {
        const double ms = timeProcessMs(commands.alone);
        // The library takes seconds here, while the table's counters stay in milliseconds.
        state.SetIterationTime(ms / 1000);
        // A target of 0 makes the ratio 0, and the table then shows this figure without judging
        // it.
        recordFigure(state, ms, 0, 0);
    }
}

void confinedFigure(benchmark::State& state, const std::string& picture)
{
    const ToolCommands commands = toolCommands(picture);
    for (auto _ : state) {
        const TimedPair pair = timeInTurn([&] { return timeProcessMs(commands.confined); },
                                          [&] { return timeProcessMs(commands.alone); });
        state.SetIterationTime(pair.ours / 1000);
        // The target moves with the reference of the same repetition: with jhead alone at 20 ms it
        // is 35 ms, so a confined run of 28 ms gives a ratio of 0.8.
        recordFigure(state, pair.ours, pair.reference, pair.reference + kAllowanceMs);
    }
}

} // namespace

void registerConfineBenches(const Fixtures& fixtures)
{
    // The label must match exactly; without such a picture neither figure is registered.
    const auto picture = std::find_if(fixtures.pictures.begin(), fixtures.pictures.end(),
                                      [](const PictureFixture& p) { return p.label == "24MP"; });
    if (picture == fixtures.pictures.end())
        return;
    registerFigure({"tool/unconfined", "ms", "-", "-"}, repetitionsFor(kRepetitions),
                   unconfinedFigure, picture->path);
    registerFigure({"tool/confined", "ms", "jhead alone", "jhead alone + 15 ms"},
                   repetitionsFor(kRepetitions), confinedFigure, picture->path);
}

} // namespace orvanta::bench
