// Figures measured in a fresh process of their own, for its memory: memory, 50 steps with the
// picture window open; memory/burst, rounds of quick steps to and fro; bomb, a small file claiming
// 32,768 x 32,767 pixels, opened and shown large; bomb/scans and ahead/scans, the processor time
// a small file of many scans costs when opened, and decoded ahead beside the file looked at.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>

#include <QCoreApplication>
#include <QTimer>

#include "bench/Benches.h"
#include "bench/FigureTable.h"
#include "bench/ProcessTiming.h"
#include "bench/Stopwatch.h"
#include "bench/WindowRig.h"
#include "browse/FileList.h"
#include "picture/DecodeJob.h"
#include "support/ResidentMemory.h"
#include "ui/ArrowButton.h"
#include "ui/TImage.h"

namespace orvanta::bench {

namespace {

constexpr double kMiB = 1024.0;
constexpr double kBombTargetMs = 2000;
constexpr double kBombGrowthTargetMiB = 300;
// Its 16 passes of refinements over 2^22 blocks and its 256 MiB of pixels took 4.5 s pinned.
constexpr double kScansTargetS = 6;
// The decode ahead's own bound, and what opening the small file looked at costs besides.
constexpr double kAheadTargetS = std::chrono::duration<double>(kAheadCpuLimit).count() + 0.5;
// Five rounds of 20 quick steps forward and 20 back; a quick step is a click, then this long
// for the event loop before the next: less than the pause before the report is read, so most
// steps supersede the one before, as when a user hurries through a folder.
constexpr int kBurstRounds = 5;
constexpr int kBurstSteps = 20;
constexpr int kQuickStepMs = 120;
// The peak, or what stays resident, after the last round may pass the first round's by no more
// than the long-session test's slack for what the allocator keeps of small blocks; a picture
// more would be 69 MiB.
constexpr double kBurstGrowthTargetMiB = 16;

/** What is resident now, in the unit of the peak (test::peakResidentKilobytes). */
long residentKiB()
{
    return test::residentBytes() / 1024;
}

/** The processor time this process has taken, every thread's, user and system. */
double processorSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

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

enum class BurstNumber { Peak, Growth };

/**
 * The burst child's numbers: start-up, the picture's width and height, then the peak and the
 * resident memory after each round. Both burst figures come from one run of it.
 */
const ChildResult& burstResult(const Fixtures& fixtures, double& ms)
{
    static std::optional<ChildResult> result;
    static double childMs = 0;
    if (!result) {
        result = runChild({"--burst-child", fixtures.burst, std::to_string(kBurstRounds),
                           std::to_string(kBurstSteps)},
                          fixtures.resultFile, childMs);
    }
    ms = childMs;
    return *result;
}

void burstFigure(benchmark::State& state, const Fixtures& fixtures, BurstNumber number)
{
    for (auto _ : state) {
        double ms = 0;
        const ChildResult& result = burstResult(fixtures, ms);
        const std::vector<double>& n = result.numbers;
        if (!result.error.empty() || n.size() != 3 + 2 * kBurstRounds) {
            state.SkipWithError(result.error.c_str());
            break;
        }
        const double startupKiB = n[0];
        const double pictureKiB = 3.0 * n[1] * n[2] / 1024;
        const double lastPeakKiB = n[n.size() - 2];
        const double growthKiB = std::max(lastPeakKiB - n[3], n.back() - n[4]);
        state.SetIterationTime(ms / 1000);
        if (number == BurstNumber::Peak)
            recordFigure(state, lastPeakKiB / kMiB, startupKiB / kMiB,
                         (startupKiB + 3 * pictureKiB) / kMiB);
        else
            recordFigure(state, growthKiB / kMiB, 0, kBurstGrowthTargetMiB);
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

/** bomb/scans, the processor time of an Open, or ahead/scans, of the look beside the file. */
void scansFigure(benchmark::State& state, const std::vector<std::string>& args, double target)
{
    for (auto _ : state) {
        double ms = 0;
        const ChildResult result = runChild(args, args.back(), ms);
        if (!result.error.empty() || result.numbers.size() != 1) {
            state.SkipWithError(result.error.c_str());
            break;
        }
        state.SetIterationTime(ms / 1000);
        recordFigure(state, result.numbers[0], 0, target);
    }
}

} // namespace

void registerChildBenches(const Fixtures& fixtures)
{
    registerFigure(
        {"memory/" + fixtures.steps.front().label, "MiB", "start-up", "start-up + 3 pictures"}, 1,
        memoryFigure, fixtures);
    registerFigure({"memory/burst", "MiB", "start-up", "start-up + 3 pictures"}, 1, burstFigure,
                   fixtures, BurstNumber::Peak);
    registerFigure({"memory/burst/growth", "MiB", "-", "16 MiB (allocator slack)"}, 1, burstFigure,
                   fixtures, BurstNumber::Growth);
    registerFigure({"bomb/open", "ms", "-", "2 s"}, 1, bombFigure, fixtures, 0);
    registerFigure({"bomb/window", "ms", "-", "2 s"}, 1, bombFigure, fixtures, 1);
    registerFigure({"bomb/memory", "MiB", "-", "300 MiB growth"}, 1, bombFigure, fixtures, 2);
    registerFigure(
        {"bomb/scans", "s", "-", "6 s of processor"}, 1, scansFigure,
        std::vector<std::string>{"--scans-open-child", fixtures.scans, fixtures.resultFile},
        kScansTargetS);
    registerFigure({"ahead/scans", "s", "-", "2.5 s of processor"}, 1, scansFigure,
                   std::vector<std::string>{"--scans-ahead-child", fixtures.scansLookedAt,
                                            fixtures.scansBeside, fixtures.resultFile},
                   kAheadTargetS);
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
    out << "ok " << startup << " " << test::peakResidentKilobytes() << " " << picture.width() << " "
        << picture.height() << "\n";
    return 0;
}

namespace {

/**
 * Clicks button `steps` times, one click every quick step, each made from the event loop as a
 * user's click is: a click made while a report is awaited takes that wait over. Then waits for
 * the last step's report and picture, and lets the picture ahead be decoded.
 */
bool quickSteps(WindowRig& rig, QPushButton& button, int steps)
{
    const auto made = std::make_shared<int>(0);
    for (int step = 0; step < steps; ++step) {
        QTimer::singleShot(step * kQuickStepMs, &button, [&button, made] {
            ++*made;
            button.click();
        });
    }
    const Stopwatch settling;
    while (*made < steps || rig.form1.Image1->picture() == nullptr ||
           !rig.form1.Image1->isPictureDecoded() ||
           rig.form1.currentFile() != (*FileList)[static_cast<std::size_t>(FileIndex)]) {
        if (settling.ms() > 60000)
            return false;
        WindowRig::idle(10);
    }
    rig.form1.Image1->repaint();
    // The user stops to look, long enough for the picture ahead to be decoded.
    const std::shared_ptr<DecodeJob>& ahead = rig.form1.pictureDecodedAhead();
    while (ahead && !ahead->isFinished()) {
        if (settling.ms() > 60000)
            return false;
        WindowRig::idle(10);
    }
    WindowRig::idle(100);
    return true;
}

} // namespace

int runBurstChild(int argc, char** argv)
{
    if (argc < 6)
        return 2;
    const Path firstFile = argv[2];
    const int rounds = std::atoi(argv[3]);
    const int steps = std::atoi(argv[4]);
    std::ofstream out(argv[5]);
    WindowRig rig;
    QCoreApplication::processEvents();
    const long startup = residentKiB();
    rig.open(firstFile);
    // The folder lists its files in the file system's order; the rounds start from its first.
    if (!rig.atStart())
        rig.open((*FileList)[0]);
    std::vector<long> afterRounds; // peak and resident memory, in turn
    for (int round = 0; round < rounds; ++round) {
        if (!quickSteps(rig, *rig.form1.Bfrw, steps) || !quickSteps(rig, *rig.form1.Bback, steps) ||
            !rig.errors.empty() || !rig.atStart()) {
            out << "error round " << round + 1 << " did not end where it began " << rig.errors
                << "\n";
            return 1;
        }
        afterRounds.push_back(test::peakResidentKilobytes());
        afterRounds.push_back(residentKiB());
        std::fprintf(stderr, "round %d: peak %ld KiB, resident %ld KiB\n", round + 1,
                     afterRounds[afterRounds.size() - 2], afterRounds.back());
    }
    const QSize picture = rig.form1.Image1->pictureSize();
    out << "ok " << startup << " " << picture.width() << " " << picture.height();
    for (const long kib : afterRounds)
        out << " " << kib;
    out << "\n";
    return 0;
}

namespace {

/** Whether the rig shows `file` and reported nothing; else the errors go to the parent. */
bool shownWithoutErrors(const WindowRig& rig, const Path& file, std::ostream& out)
{
    if (rig.errors.empty() && rig.form1.currentFile() == file)
        return true;
    out << "error " << rig.errors << "\n";
    return false;
}

} // namespace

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
    if (!shownWithoutErrors(rig, file, out))
        return 1;
    out << "ok " << openMs << " " << windowMs << " " << test::peakResidentKilobytes() - startup
        << "\n";
    return 0;
}

int runScansOpenChild(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    const Path file = argv[2];
    std::ofstream out(argv[3]);
    WindowRig rig;
    WindowRig::idle(100);
    const double before = processorSeconds();
    rig.open(file);
    const double taken = processorSeconds() - before;
    if (!shownWithoutErrors(rig, file, out))
        return 1;
    out << "ok " << taken << "\n";
    return 0;
}

namespace {

/** Shows the picture beside `file` whose decode ahead is `file`'s, whatever the folder's order. */
bool lookBeside(WindowRig& rig, const Path& picture, const Path& file)
{
    rig.open(picture);
    const FileNames& names = *FileList;
    const auto at = std::find(names.begin(), names.end(), file) - names.begin();
    if (at == static_cast<long>(names.size()) || names.size() != 3)
        return false;
    if (at > 0) {
        if (FileIndex != at - 1)
            rig.open(names[static_cast<std::size_t>(at - 1)]);
    } else {
        // First in the folder: reached ahead only by travelling back.
        rig.open(names[2]);
        rig.click(*rig.form1.Bback);
    }
    return rig.form1.fileDecodedAhead() == file;
}

} // namespace

int runScansAheadChild(int argc, char** argv)
{
    if (argc < 5)
        return 2;
    const Path picture = argv[2];
    const Path file = argv[3];
    std::ofstream out(argv[4]);
    WindowRig rig;
    WindowRig::idle(100);
    const double before = processorSeconds();
    if (!lookBeside(rig, picture, file) || !rig.errors.empty()) {
        out << "error the file was not decoded ahead " << rig.errors << "\n";
        return 1;
    }
    // The user looks at the small picture until the decode ahead has ended, or for a minute.
    const std::shared_ptr<DecodeJob> ahead = rig.form1.pictureDecodedAhead();
    const Stopwatch looking;
    while (ahead && !ahead->isFinished() && looking.ms() < 60000)
        WindowRig::idle(50);
    out << "ok " << processorSeconds() - before << "\n";
    return 0;
}

} // namespace orvanta::bench
