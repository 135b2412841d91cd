// step: a Forward click in the real main window until the report is shown and the preview is
// painted; memory: peak resident memory over many steps with the picture window open.

#include <fstream>
#include <memory>
#include <sstream>

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>

#include "app/ErrorReporting.h"
#include "bench/Benches.h"
#include "bench/FigureTable.h"
#include "bench/MemoryUse.h"
#include "bench/ProcessTiming.h"
#include "bench/Stopwatch.h"
#include "browse/FileList.h"
#include "platform/PrivateFolder.h"
#include "ui/ArrowButton.h"
#include "ui/HandlerEdge.h"
#include "ui/TImage.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

namespace orvanta::bench {

namespace {

constexpr double kReportPauseMs = 200;
constexpr double kStepAllowance = 1.10;
constexpr double kMiB = 1024.0 * 1024.0;

/** Both windows as start-up makes them; error boxes become text, as none can be answered. */
class WindowRig {
public:
    WindowRig()
        : previousDisplay(setErrorDisplay(
              [this](const QString&, const QString& text) { errors += text.toStdString() + " "; }))
    {
        installErrorReporting();
        Form1 = &form1;
        Form2 = &form2;
        form1.setReportFolder(reports.path());
        form1.show();
        if (!QTest::qWaitForWindowExposed(&form1))
            errors += "the main window was never shown ";
    }
    ~WindowRig()
    {
        Form1 = nullptr;
        Form2 = nullptr;
        setErrorDisplay(previousDisplay);
    }
    WindowRig(const WindowRig&) = delete;
    WindowRig& operator=(const WindowRig&) = delete;

    void open(const Path& file)
    {
        runHandler([&] { form1.openChosen(file); });
        form1.repaint();
    }
    bool atEnd() const { return !FileList || FileIndex + 1 >= std::int32_t(FileList->size()); }
    bool atStart() const { return FileIndex <= 0; }

    /** A click as the user makes it, then the paint the window system would ask for next. */
    void click(QPushButton& button)
    {
        button.click();
        form1.repaint();
    }
    void showPictureWindow()
    {
        runHandler([&] { form1.Image1Click(form1.Image1); });
        QCoreApplication::processEvents();
        form2.repaint();
    }

    std::string errors; // what the error boxes would have said
    ErrorDisplay previousDisplay;
    PrivateFolder reports;
    TForm1 form1;
    TForm2 form2;
};

std::unique_ptr<WindowRig> stepRig;

void stepFigure(benchmark::State& state, const std::string& firstFile)
{
    if (!stepRig) {
        stepRig = std::make_unique<WindowRig>();
        stepRig->open(firstFile);
    }
    WindowRig& rig = *stepRig;
    for (auto _ : state) {
        if (rig.atEnd())
            rig.open(firstFile);
        const Path before = rig.form1.currentFile();
        const Stopwatch watch;
        rig.click(*rig.form1.Bfrw);
        const double ours = watch.ms();
        const Path shown = rig.form1.currentFile();
        if (shown == before || !rig.errors.empty()) {
            state.SkipWithError(("the step showed no new file: " + rig.errors).c_str());
            break;
        }
        const double jhead = timeProcessMs({"jhead", shown});
        const double djpeg =
            timeProcessMs({"djpeg", "-dct", "float", "-outfile", "/dev/null", shown});
        const double floor = kReportPauseMs + jhead + djpeg;
        state.SetIterationTime(ours / 1000);
        recordFigure(state, ours, floor, kStepAllowance * floor);
    }
}

struct MemoryResult {
    long startupKiB = 0;
    long peakKiB = 0;
    long width = 0;
    long height = 0;
    std::string error;
};

MemoryResult readMemoryResult(const std::string& path)
{
    std::ifstream in(path);
    MemoryResult result;
    std::string word;
    in >> word;
    if (word == "ok")
        in >> result.startupKiB >> result.peakKiB >> result.width >> result.height;
    else
        std::getline(in, result.error);
    if (word.empty())
        result.error = "the memory run wrote nothing";
    return result;
}

void memoryFigure(benchmark::State& state, const Fixtures& fixtures)
{
    for (auto _ : state) {
        std::remove(fixtures.resultFile.c_str());
        const double ms =
            timeProcessMs({"/proc/self/exe", "--memory-child", fixtures.firstStepFile,
                           std::to_string(fixtures.memorySteps), fixtures.resultFile});
        const MemoryResult result = readMemoryResult(fixtures.resultFile);
        if (!result.error.empty()) {
            state.SkipWithError(result.error.c_str());
            break;
        }
        const double picture = 3.0 * double(result.width) * double(result.height);
        const double startup = double(result.startupKiB) * 1024;
        state.SetIterationTime(ms / 1000);
        recordFigure(state, double(result.peakKiB) * 1024 / kMiB, startup / kMiB,
                     (startup + 3 * picture) / kMiB);
    }
}

} // namespace

void registerWindowBenches(const Fixtures& fixtures)
{
    describeFigure({"step/24MP", "ms", "200 ms + jhead + djpeg", "floor + 10 %"});
    benchmark::RegisterBenchmark("step/24MP", stepFigure, fixtures.firstStepFile)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(fixtures.stepRepetitions)
        ->DisplayAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
    describeFigure({"memory/24MP", "MiB", "start-up", "start-up + 3 pictures"});
    benchmark::RegisterBenchmark("memory/24MP", memoryFigure, fixtures)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(1)
        ->Unit(benchmark::kMillisecond);
}

void releaseWindowBenches()
{
    stepRig.reset();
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

} // namespace orvanta::bench
