// What running jhead confined costs: jhead on the 24 MP camera-like file, alone and through
// orvanta-confine as the program runs it, the two taken in turn in every repetition. And what
// making the text box's text of its report costs, the file's bytes searched, against jhead alone.

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <QProcess>

#include "bench/Benches.h"
#include "bench/FigureTable.h"
#include "bench/ProcessTiming.h"
#include "bench/Stopwatch.h"
#include "platform/RegularFile.h"
#include "report/ReportRun.h"
#include "report/ReportText.h"
#include "report/ToolLookup.h"

namespace orvanta::bench {

namespace {

// With an odd count, median() returns one measured repetition instead of the mean of the two
// middle ones. A count set by setRepetitionsForAll replaces this one.
constexpr int kRepetitions = 41;
// Milliseconds added to the time of jhead alone to give the target: 40 ms alone makes a target of
// 55, and a confined run of 50 then records a ratio of 0.91.
constexpr double kAllowanceMs = 15;

struct ToolCommands {
    std::vector<std::string> alone;
    std::vector<std::string> confined;
};

// Both programs must be found even when only one command is used, so the unconfined figure throws
// as well when the launcher is missing. What follows "--" is the same command as `alone`, which
// leaves the launcher as the difference between the two.
ToolCommands toolCommands(const std::string& picture)
{
    const Path jhead = findJhead();
    const Path launcher = findConfiner();
    if (jhead.empty() || launcher.empty())
        throw std::runtime_error("jhead or orvanta-confine not found");
    return {{jhead, picture},
            {launcher, "--output-limit=" + std::to_string(kReportLimit), "--", jhead, picture}};
}

void unconfinedFigure(benchmark::State& state, const std::string& picture)
{
    const ToolCommands commands = toolCommands(picture);
    for (auto _ : state) {
        const double ms = timeProcessMs(commands.alone);
        // The library takes seconds here and the timings are in milliseconds: 42 ms goes in as
        // 0.042.
        state.SetIterationTime(ms / 1000);
        // A target of 0 leaves the figure unjudged: the table shows "-" for its ratio and under
        // "holds".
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
        recordFigure(state, pair.ours, pair.reference, pair.reference + kAllowanceMs);
    }
}

// Called before the timed loop, so this run of jhead is not counted. waitForFinished also returns
// false when the process could not be started, so that case throws too.
std::string reportOf(const std::string& picture)
{
    QProcess jhead;
    jhead.start(QString::fromStdString(findJhead()), {QString::fromStdString(picture)});
    if (!jhead.waitForFinished(60000))
        throw std::runtime_error("jhead did not end");
    return jhead.readAllStandardOutput().toStdString();
}

void reportTextFigure(benchmark::State& state, const std::string& picture)
{
    const ToolCommands commands = toolCommands(picture);
    const std::string report = reportOf(picture);
    const std::vector<unsigned char> bytes = regularFileBytes(picture);
    // A view into `bytes`, which has to stay alive and unchanged until the loop ends.
    const std::string_view file(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    for (auto _ : state) {
        // Set inside the timed lambda and read after it, so that an empty text fails the figure
        // instead of passing as a very fast one.
        qsizetype shown = 0;
        const TimedPair pair = timeInTurn(
            [&] {
                const Stopwatch watch;
                shown = reportText(report, picture, file).size();
                return watch.ms();
            },
            [&] { return timeProcessMs(commands.alone); });
        if (shown == 0) {
            state.SkipWithError("the report made no text");
            break;
        }
        state.SetIterationTime(pair.ours / 1000);
        recordFigure(state, pair.ours, pair.reference, pair.reference);
    }
}

} // namespace

void registerConfineBenches(const Fixtures& fixtures)
{
    const auto picture = std::find_if(fixtures.pictures.begin(), fixtures.pictures.end(),
                                      [](const PictureFixture& p) { return p.label == "24MP"; });
    if (picture == fixtures.pictures.end())
        return;
    registerFigure({"tool/unconfined", "ms", "-", "-"}, repetitionsFor(kRepetitions),
                   unconfinedFigure, picture->path);
    // The last two strings are only printed; confinedFigure computes the real target, so a change
    // to kAllowanceMs has to be repeated in this text.
    registerFigure({"tool/confined", "ms", "jhead alone", "jhead alone + 15 ms"},
                   repetitionsFor(kRepetitions), confinedFigure, picture->path);
    registerFigure({"report/text", "ms", "jhead alone", "jhead alone"},
                   repetitionsFor(kRepetitions), reportTextFigure, picture->path);
}

} // namespace orvanta::bench
