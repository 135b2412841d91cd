// step/slow-folder: a Forward click through a folder on storage that answers every call after
// a fixed delay (the tests' FUSE file system), with the longest time the window's thread went
// without turning, how long the step took, and how many times the file was read whole over the
// step and the look before it (jhead's read, and the one decode of the program, done ahead).

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <QProcess>

#include "bench/Benches.h"
#include "bench/FigureTable.h"
#include "bench/Stopwatch.h"
#include "bench/WindowRig.h"
#include "browse/FileList.h"
#include "browse/FolderListing.h"
#include "ui/ArrowButton.h"
#include "platform/PathRules.h"
#include "ui/Unit1.h"

namespace orvanta::bench {

namespace {

constexpr int kDelayMs = 300;
constexpr double kBusyTargetMs = 100;
// Long enough for the picture ahead to be read at the delay per call, as a user looks at one.
constexpr int kLookMs = 4000;

bool mounted(const std::string& mountPoint)
{
    std::ifstream mounts("/proc/mounts");
    std::string line;
    while (std::getline(mounts, line)) {
        if (line.find(" " + mountPoint + " fuse") != std::string::npos)
            return true;
    }
    return false;
}

/** The tests' slow file system mirroring a folder, mounted while this lives. */
class SlowMount {
public:
    SlowMount(const std::string& mirrored, const std::string& scratch)
        : mountPoint(scratch + "/mount")
        , log(scratch + "/calls.log")
        , delayFile_(scratch + "/delay")
    {
        ::mkdir(mountPoint.c_str(), 0700);
        setDelay(0);
        server_.start(QString::fromLocal8Bit(ORVANTA_SLOWFOLDER),
                      {QString::fromStdString(mirrored), QString::fromStdString(mountPoint),
                       QString::fromStdString(delayFile_), QString::fromStdString(log)});
        for (int look = 0; look < 1000 && server_.state() != QProcess::NotRunning; ++look) {
            if (mounted(mountPoint))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~SlowMount()
    {
        QProcess::execute(QStringLiteral("fusermount3"),
                          {QStringLiteral("-u"), QStringLiteral("-z"),
                           QString::fromStdString(mountPoint)});
        server_.terminate();
        server_.waitForFinished(5000);
    }
    SlowMount(const SlowMount&) = delete;
    SlowMount& operator=(const SlowMount&) = delete;

    bool ready() const { return mounted(mountPoint); }
    void setDelay(int ms) const { std::ofstream(delayFile_) << ms << "\n"; }
    void forgetCalls() const { std::ofstream(log, std::ios::trunc); }
    /** Bytes read of the file named `name` since the calls were last forgotten. */
    long bytesRead(const std::string& name) const
    {
        std::ifstream calls(log);
        std::string call, path;
        long total = 0;
        for (std::string line; std::getline(calls, line);) {
            std::istringstream words(line);
            long thread = 0, size = 0;
            if (words >> call >> path >> thread >> size && call == "read" && path == "/" + name)
                total += size;
        }
        return total;
    }

    const std::string mountPoint;
    const std::string log;

private:
    std::string delayFile_;
    QProcess server_;
};

long fileSize(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? static_cast<long>(status.st_size) : 0;
}

void slowStepFigure(benchmark::State& state, const std::string& mirrored,
                    const std::string& scratch)
{
    const SlowMount mount(mirrored, scratch);
    if (!mount.ready()) {
        state.SkipWithError("the slow file system could not be mounted (FUSE, fusermount3)");
        return;
    }
    // The folder lists its files in the file system's order (newest first on tmpfs): the first
    // picture is the one listed first, asked for before the calls slow down.
    const Paths listed = listJpegFiles(mount.mountPoint);
    if (listed.empty()) {
        state.SkipWithError("the slow file system lists no pictures");
        return;
    }
    WindowRig rig;
    mount.setDelay(kDelayMs);
    for (auto _ : state) {
        rig.open(listed.front());
        if (rig.atEnd() || !rig.errors.empty()) {
            state.SkipWithError(("the Open failed: " + rig.errors).c_str());
            break;
        }
        // From here the picture ahead is read, then the step shows it.
        mount.forgetCalls();
        WindowRig::idle(kLookMs);
        const Path next = (*FileList)[static_cast<std::size_t>(FileIndex) + 1];
        const LoopStallWatch stalls;
        const Stopwatch watch;
        rig.click(*rig.form1.Bfrw);
        const double stepMs = watch.ms();
        if (rig.form1.currentFile() != next || !rig.errors.empty()) {
            state.SkipWithError(("nothing new was shown: " + rig.errors).c_str());
            break;
        }
        const std::string name(fileNameOf(next));
        state.counters["step_ms"] = stepMs;
        state.counters["reads"] =
            double(mount.bytesRead(name)) / double(fileSize(mirrored + "/" + name));
        state.SetIterationTime(stalls.longestMs() / 1000);
        recordFigure(state, stalls.longestMs(), 0, kBusyTargetMs);
    }
}

} // namespace

void registerSlowFolderBenches(const Fixtures& fixtures)
{
    if (fixtures.slowFolder.empty())
        return;
    registerFigure({"step/slow-folder", "ms", "-", "100 ms"}, repetitionsFor(5), slowStepFigure,
                   fixtures.slowFolder, fixtures.slowScratch);
}

} // namespace orvanta::bench
