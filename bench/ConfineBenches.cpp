// What running jhead confined costs: jhead on the 24 MP camera-like file, alone and through
// orvanta-confine as the program runs it, one after the other many times over.

#include <algorithm>
#include <memory>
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

constexpr int kRuns = 41;
constexpr double kAllowanceMs = 15;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

/** Both medians come from one series, so the figures are measured in the same run. */
struct ToolTimes {
    double unconfinedMs = 0;
    double confinedMs = 0;
};

ToolTimes measureTool(const std::string& picture)
{
    const Path jhead = findJhead();
    const Path launcher = findConfiner();
    if (jhead.empty() || launcher.empty())
        throw std::runtime_error("jhead or orvanta-confine not found");
    const std::vector<std::string> alone = {jhead, picture};
    const std::vector<std::string> confined = {
        launcher, "--output-limit=" + std::to_string(kReportLimit), "--", jhead, picture};
    std::vector<double> aloneMs;
    std::vector<double> confinedMs;
    // Alternating, so that a busy moment of the machine weighs on both alike.
    for (int run = 0; run < kRuns; ++run) {
        aloneMs.push_back(timeProcessMs(alone));
        confinedMs.push_back(timeProcessMs(confined));
    }
    return {median(aloneMs), median(confinedMs)};
}

void toolFigure(benchmark::State& state, const std::string& picture,
                const std::shared_ptr<ToolTimes>& times, bool confined)
{
    for (auto _ : state) {
        if (!confined || times->confinedMs == 0)
            *times = measureTool(picture);
        if (confined) {
            state.SetIterationTime(times->confinedMs / 1000);
            recordFigure(state, times->confinedMs, times->unconfinedMs,
                         times->unconfinedMs + kAllowanceMs);
        } else {
            state.SetIterationTime(times->unconfinedMs / 1000);
            recordFigure(state, times->unconfinedMs, 0, times->unconfinedMs);
        }
    }
}

void registerOnce(const Figure& figure, const std::string& picture,
                  const std::shared_ptr<ToolTimes>& times, bool confined)
{
    describeFigure(figure);
    benchmark::RegisterBenchmark(figure.name.c_str(), toolFigure, picture, times, confined)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(1)
        ->Unit(benchmark::kMillisecond);
}

} // namespace

void registerConfineBenches(const Fixtures& fixtures)
{
    const auto picture = std::find_if(fixtures.pictures.begin(), fixtures.pictures.end(),
                                      [](const PictureFixture& p) { return p.label == "24MP"; });
    if (picture == fixtures.pictures.end())
        return;
    const auto times = std::make_shared<ToolTimes>();
    registerOnce({"tool/unconfined", "ms", "-", "-"}, picture->path, times, false);
    registerOnce({"tool/confined", "ms", "tool/unconfined", "unconfined + 15 ms"}, picture->path,
                 times, true);
}

} // namespace orvanta::bench
