// Figures measured in a fresh process of their own, for its memory: memory, 50 steps with the
// picture window open; bomb, a small file claiming 32,768 x 32,767 pixels, opened and shown large.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <QCoreApplication>

#include "bench/Benches.h"
#include "bench/FigureTable.h"
#include "bench/MemoryUse.h"
#include "bench/ProcessTiming.h"
#include "bench/Stopwatch.h"
#include "bench/WindowRig.h"
#include "ui/ArrowButton.h"
#include "ui/TImage.h"

namespace orvanta::bench {

namespace {

constexpr double kMiB = 1024.0;
constexpr double kBombTargetMs = 2000;
constexpr double kBombGrowthTargetMiB = 300;

/** The numbers a child wrote: "ok" and numbers, or "error" and what went wrong. */
struct ChildResult {
    std::vector<double> numbers;
    std::string error;
};

ChildResult runChild(const std::vector<std::string>& args, const std::string& resultFile,
                     double& ms)
{
    std::remove(resultFile.c_str());
    std::vector<std::string> command = {"/proc/self/exe"};
    command.insert(command.end(), args.begin(), args.end());
    command.push_back(resultFile);
    ms = timeProcessMs(command);
    std::ifstream in(resultFile);
    ChildResult result;
    std::string word;
    in >> word;
    if (word == "ok") {
        for (double number; in >> number;)
            result.numbers.push_back(number);
    } else {
        std::getline(in, result.error);
        if (word.empty())
            result.error = "the child wrote nothing";
    }
    return result;
}

void memoryFigure(benchmark::State& state, const Fixtures& fixtures)
{
    for (auto _ : state) {
        double ms = 0;
        const ChildResult result = runChild({"--memory-child", fixtures.steps.front().firstFile,
                                             std::to_string(fixtures.memorySteps)},
                                            fixtures.resultFile, ms);
        if (!result.error.empty() || result.numbers.size() != 4) {
            state.SkipWithError(result.error.c_str());
            break;
        }
        const double startupKiB = result.numbers[0];
        const double peakKiB = result.numbers[1];
        const double pictureKiB = 3.0 * result.numbers[2] * result.numbers[3] / 1024;
        state.SetIterationTime(ms / 1000);
        recordFigure(state, peakKiB / kMiB, startupKiB / kMiB,
                     (startupKiB + 3 * pictureKiB) / kMiB);
    }
}

/** Which of the bomb child's numbers a figure stands for: open ms, window ms, growth KiB. */
void bombFigure(benchmark::State& state, const Fixtures& fixtures, int number)
{
    for (auto _ : state) {
        double ms = 0;
        const ChildResult result =
            runChild({"--bomb-child", fixtures.bomb}, fixtures.resultFile, ms);
        if (!result.error.empty() || result.numbers.size() != 3) {
            state.SkipWithError(result.error.c_str());
            break;
        }
        const double value = result.numbers[static_cast<size_t>(number)];
        state.SetIterationTime(ms / 1000);
        if (number == 2)
            recordFigure(state, value / kMiB, 0, kBombGrowthTargetMiB);
        else
            recordFigure(state, value, 0, kBombTargetMs);
    }
}

void registerOnce(const Figure& figure, auto function, auto&&... arguments)
{
    describeFigure(figure);
    benchmark::RegisterBenchmark(figure.name.c_str(), function, arguments...)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(1)
        ->Unit(benchmark::kMillisecond);
}

} // namespace

void registerChildBenches(const Fixtures& fixtures)
{
    registerOnce(
        {"memory/" + fixtures.steps.front().label, "MiB", "start-up", "start-up + 3 pictures"},
        memoryFigure, fixtures);
    registerOnce({"bomb/open", "ms", "-", "2 s"}, bombFigure, fixtures, 0);
    registerOnce({"bomb/window", "ms", "-", "2 s"}, bombFigure, fixtures, 1);
    registerOnce({"bomb/memory", "MiB", "-", "300 MiB growth"}, bombFigure, fixtures, 2);
}

int runMemoryChild(int argc, char** argv)
{
    if (argc < 5)
        return 2;
    const Path firstFile = argv[2];
    const int steps = std::atoi(argv[3]);
    std::ofstream out(argv[4]);
    WindowRig rig;
    QCoreApplication::processEvents();
    const long startup = residentKiB();
    rig.open(firstFile);
    rig.showPictureWindow();
    bool forward = true;
    for (int step = 0; step < steps; ++step) {
        // Back and forth over the folder, as many steps as asked whatever its size.
        if (forward ? rig.atEnd() : rig.atStart())
            forward = !forward;
        rig.click(forward ? *rig.form1.Bfrw : *rig.form1.Bback);
        rig.showPictureWindow();
        if (!rig.errors.empty()) {
            out << "error " << rig.errors << "\n";
            return 1;
        }
    }
    const QSize picture = rig.form1.Image1->pictureSize();
    out << "ok " << startup << " " << peakResidentKiB() << " " << picture.width() << " "
        << picture.height() << "\n";
    return 0;
}

int runBombChild(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    const Path file = argv[2];
    std::ofstream out(argv[3]);
    WindowRig rig;
    WindowRig::idle(100);
    const long startup = residentKiB();
    const Stopwatch openWatch;
    rig.open(file);
    const double openMs = openWatch.ms();
    const Stopwatch windowWatch;
    rig.showPictureWindow();
    const double windowMs = windowWatch.ms();
    if (!rig.errors.empty() || rig.form1.currentFile() != file) {
        out << "error " << rig.errors << "\n";
        return 1;
    }
    out << "ok " << openMs << " " << windowMs << " " << peakResidentKiB() - startup << "\n";
    return 0;
}

} // namespace orvanta::bench
