// step: a Forward click until the report is shown and the preview painted; open and stall: an
// Open with nothing decoded ahead, and how long the event loop stood still meanwhile; large: a
// double-click until the picture window is painted.

#include <algorithm>
#include <chrono>
#include <memory>

#include <QPushButton>

#include "bench/Benches.h"
#include "bench/FigureTable.h"
#include "bench/ProcessTiming.h"
#include "bench/Stopwatch.h"
#include "bench/WindowRig.h"
#include "browse/FileList.h"
#include "ui/ArrowButton.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

namespace orvanta::bench {

namespace {

// The pause before each look for the report, as the program waits it.
constexpr double kReportPauseMs =
    std::chrono::duration<double, std::milli>(ReportWait{}.pause).count();
constexpr double kAllowance = 1.10;
constexpr double kStallTargetMs = 50;
constexpr double kLargeTargetMs = 30;
// Between two steps, as a user looks at the picture before going on.
constexpr int kLookMs = 1000;

// One figure's windows at a time, as the program has one main window: the pictures they hold
// count against the program's picture memory (PictureMemory), and another figure's would leave
// no room for this one's.
std::string rigName;
std::unique_ptr<WindowRig> rig;

WindowRig& rigFor(const std::string& name)
{
    if (!rig || rigName != name) {
        rig.reset();
        rig = std::make_unique<WindowRig>();
        rigName = name;
    }
    // The handlers reach the picture window through the program-wide reference.
    Form1 = &rig->form1;
    Form2 = &rig->form2;
    return *rig;
}

bool failed(benchmark::State& state, const WindowRig& rig, bool shown)
{
    if (shown && rig.errors.empty())
        return false;
    state.SkipWithError(("nothing new was shown: " + rig.errors).c_str());
    return true;
}

void stepFigure(benchmark::State& state, const std::string& firstFile)
{
    WindowRig& rig = rigFor("step " + firstFile);
    for (auto _ : state) {
        if (rig.atEnd() || rig.form1.currentFile().empty()) {
            rig.open(firstFile);
            // The folder lists its files in the file system's order, firstFile maybe last.
            if (rig.atEnd())
                rig.open((*FileList)[0]);
        }
        WindowRig::idle(kLookMs);
        const Path before = rig.form1.currentFile();
        const Path next = (*FileList)[static_cast<std::size_t>(FileIndex) + 1];
        const TimedPair pair = timeInTurn(
            [&] {
                const Stopwatch watch;
                rig.click(*rig.form1.Bfrw);
                return watch.ms();
            },
            [&] {
                return kReportPauseMs + timeProcessMs({"jhead", next});
            });
        if (failed(state, rig, rig.form1.currentFile() != before))
            break;
        state.SetIterationTime(pair.ours / 1000);
        recordFigure(state, pair.ours, pair.reference, kAllowance * pair.reference);
    }
}

/** An Open of a file alone in its folder, so that nothing of it was decoded ahead. */
struct OpenRun {
    double ms = 0;
    double stallMs = 0;
};

OpenRun openAlone(WindowRig& rig, const std::string& file)
{
    WindowRig::idle(300);
    const LoopStallWatch stalls;
    const Stopwatch watch;
    rig.open(file);
    return {watch.ms(), stalls.longestMs()};
}

void openFigure(benchmark::State& state, const std::string& file)
{
    WindowRig& rig = rigFor("open " + file);
    for (auto _ : state) {
        const TimedPair pair =
            timeInTurn([&] { return openAlone(rig, file).ms; },
                       [&] {
                           const double djpeg = timeProcessMs(
                               {"djpeg", "-dct", "float", "-outfile", "/dev/null", file});
                           return timeProcessMs({"jhead", file}) + std::max(kReportPauseMs, djpeg);
                       });
        if (failed(state, rig, rig.form1.currentFile() == file))
            break;
        state.SetIterationTime(pair.ours / 1000);
        recordFigure(state, pair.ours, pair.reference, kAllowance * pair.reference);
    }
}

void stallFigure(benchmark::State& state, const std::string& file)
{
    WindowRig& rig = rigFor("stall " + file);
    for (auto _ : state) {
        const OpenRun run = openAlone(rig, file);
        if (failed(state, rig, rig.form1.currentFile() == file))
            break;
        state.SetIterationTime(run.stallMs / 1000);
        recordFigure(state, run.stallMs, 0, kStallTargetMs);
    }
}

void largeFigure(benchmark::State& state, const std::string& file)
{
    WindowRig& rig = rigFor("large " + file);
    rig.open(file);
    for (auto _ : state) {
        rig.form2.close();
        WindowRig::idle(300);
        const Stopwatch watch;
        rig.showPictureWindow();
        const double ours = watch.ms();
        if (failed(state, rig, rig.form2.isVisible()))
            break;
        state.SetIterationTime(ours / 1000);
        recordFigure(state, ours, 0, kLargeTargetMs);
    }
}

} // namespace

void registerWindowBenches(const Fixtures& fixtures)
{
    const std::string pause = std::to_string(ReportWait{}.pause.count()) + " ms";
    for (const StepFixture& steps : fixtures.steps) {
        registerFigure({"step/" + steps.label, "ms", pause + " + jhead", "1.10 x reference"},
                       repetitionsFor(fixtures.stepRepetitions), stepFigure, steps.firstFile);
    }
    if (fixtures.alone.empty())
        return;
    registerFigure({"open/48MP", "ms", "jhead + max(" + pause + ", djpeg)", "1.10 x reference"},
                   repetitionsFor(11), openFigure, fixtures.alone);
    registerFigure({"stall/48MP", "ms", "-", "50 ms"}, repetitionsFor(9), stallFigure,
                   fixtures.alone);
    registerFigure({"large/48MP", "ms", "-", "30 ms"}, repetitionsFor(9), largeFigure,
                   fixtures.alone);
}

void releaseWindowBenches()
{
    rig.reset();
}

} // namespace orvanta::bench
