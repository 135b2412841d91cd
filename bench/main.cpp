// orvanta-bench: every figure of docs/benchmark.md next to the reference it is held against.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include <QApplication>

#include "bench/Benches.h"
#include "bench/FigureTable.h"
#include "bench/Fixtures.h"
#include "platform/PageMemory.h"
#include "support/JpegWriter.h"

namespace orvanta::bench {

namespace {

// Read by Qt's offscreen platform: the logical DPI equals its base and the pixel ratio is 1, so
// nothing is scaled and a window's size is its size in pixels.
constexpr const char* kScreen = R"({ "screens": [ { "name": "primary", "x": 0, "y": 0,
    "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 } ] })";

/** Headless unless told otherwise, on a 1920 x 1080 screen like the draw figure's window. */
void chooseHeadlessScreen(const ScratchTree& scratch)
{
    // A platform named in the environment wins. Otherwise the variable has to be set before
    // QApplication is constructed, which is when Qt picks its platform.
    if (std::getenv("QT_QPA_PLATFORM"))
        return;
    const std::string config = scratch.file("screen.json");
    writeText(config, kScreen);
    ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
}

struct Options {
    bool quick = false;
    int repetitions = 0;
    std::vector<char*> benchmarkArgs;
};

// Takes this program's own flags out and passes the rest on; left in, they would be reported as
// unrecognized and end the run. The loop starts at 0 because the benchmark library expects the
// program's name first.
Options readOptions(int argc, char** argv)
{
    Options options;
    bool hasOut = false;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            options.quick = true;
            continue;
        }
        if (std::strncmp(argv[i], "--repetitions=", 14) == 0) {
            // The prefix is 14 characters long, so "--repetitions=5" is read from the "5". Text
            // that is no number gives 0, the same as leaving the flag out.
            options.repetitions = std::atoi(argv[i] + 14);
            continue;
        }
        // The "=" is part of the comparison, so "--benchmark_out_format=json" does not count as
        // naming an output file.
        hasOut = hasOut || std::strncmp(argv[i], "--benchmark_out=", 16) == 0;
        options.benchmarkArgs.push_back(argv[i]);
    }
    // Static, because the options keep a pointer to it that is used after this function has
    // returned.
    static char defaultOut[] = "--benchmark_out=orvanta-bench.json";
    if (!hasOut)
        options.benchmarkArgs.push_back(defaultOut);
    return options;
}

PictureFixture writePicture(const ScratchTree& scratch, const char* label, int width, int height,
                            int repetitions)
{
    const std::string path = scratch.file(std::string("picture-") + label + ".jpg");
    const long bytes = writeCameraJpeg(path, width, height);
    std::printf("  %s: %d x %d, %.1f MB\n", label, width, height, double(bytes) / 1e6);
    return {label, path, repetitions};
}

Fixtures makeFixtures(const ScratchTree& scratch, bool quick)
{
    std::printf("Writing fixtures under %s\n", scratch.path().c_str());
    // Writing the fixtures takes a while, and a buffered line would not be seen until later.
    std::fflush(stdout);
    Fixtures fixtures;
    fixtures.pictures.push_back(writePicture(scratch, "2MP", 1728, 1152, 15));
    fixtures.pictures.push_back(writePicture(scratch, "12MP", 4240, 2832, 15));
    fixtures.pictures.push_back(writePicture(scratch, "24MP", 6000, 4000, 15));
    if (!quick)
        fixtures.pictures.push_back(writePicture(scratch, "48MP", 8000, 6000, 15));
    // Keeps the order of pictures, which the code below relies on: front() is the 24MP picture in
    // both modes, and back() is the 48MP one unless the run is quick.
    for (const PictureFixture& picture : fixtures.pictures) {
        if (picture.label == "24MP" || picture.label == "48MP")
            fixtures.drawn.push_back(picture);
    }

    fixtures.folders.push_back({"10k", scratch.file("folder-10k"), 15});
    if (!quick)
        fixtures.folders.push_back({"100k", scratch.file("folder-100k"), 11});
    for (const FolderFixture& folder : fixtures.folders)
        makeListingFolder(folder.folder, folder.label == "10k" ? 10000 : 100000);

    for (const PictureFixture& picture : fixtures.drawn) {
        const std::string folder = scratch.file("steps-" + picture.label);
        makeListingFolder(folder, 0);
        StepFixture steps{picture.label, ""};
        // One file more than there are steps, as the first is opened and not stepped to: 15 steps
        // need step-0 to step-15.
        for (int i = 0; i <= fixtures.stepRepetitions; ++i) {
            const std::string path = folder + "/step-" + std::to_string(i) + ".jpg";
            copyFile(picture.path, path);
            if (i == 0)
                steps.firstFile = path;
        }
        fixtures.steps.push_back(steps);
    }
    // In a quick run alone stays empty, and registerWindowBenches() then leaves out the open,
    // stall and large figures. The file gets a folder of its own so that no neighbour can cause it
    // to be decoded ahead.
    if (!quick) {
        makeListingFolder(scratch.file("alone"), 0);
        fixtures.alone = scratch.file("alone/picture-48MP.jpg");
        copyFile(fixtures.drawn.back().path, fixtures.alone);
    }
    // Twenty quick steps forward from the first file need 21 of them.
    const std::string burst = scratch.file("burst-24MP");
    makeListingFolder(burst, 0);
    for (int i = 0; i <= 20; ++i)
        copyFile(fixtures.drawn.front().path, burst + "/burst-" + std::to_string(i) + ".jpg");
    fixtures.burst = burst + "/burst-0.jpg";
    makeListingFolder(scratch.file("bomb"), 0);
    fixtures.bomb = scratch.file("bomb/claims-32768x32767.jpg");
    const long bombBytes = writeClaimingJpeg(fixtures.bomb, 32768, 32767);
    std::printf("  bomb: %ld bytes claiming 32768 x 32767\n", bombBytes);
    makeListingFolder(scratch.file("scans"), 0);
    fixtures.scans = scratch.file("scans/refinements.jpg");
    test::writeFile(fixtures.scans, test::refinementScans(16383, 16383, 1000));
    makeListingFolder(scratch.file("scans-beside"), 0);
    fixtures.scansBeside = scratch.file("scans-beside/refinements.jpg");
    // The same scans file twice: by itself in one folder, and here with two small pictures beside
    // it, the first of which is the one looked at.
    copyFile(fixtures.scans, fixtures.scansBeside);
    fixtures.scansLookedAt = scratch.file("scans-beside/small-0.jpg");
    writeCameraJpeg(fixtures.scansLookedAt, 320, 240);
    copyFile(fixtures.scansLookedAt, scratch.file("scans-beside/small-1.jpg"));
    std::printf("  scans: 16383 x 16383, 1000 scans\n");
    fixtures.resultFile = scratch.file("child-result.txt");
    // Small pictures: every read call of jhead's waits the delay too.
    fixtures.slowFolder = scratch.file("slow-pictures");
    fixtures.slowScratch = scratch.file("slow-mount");
    makeListingFolder(fixtures.slowFolder, 0);
    makeListingFolder(fixtures.slowScratch, 0);
    writeCameraJpeg(fixtures.slowFolder + "/slow-0.jpg", 320, 240);
    for (int i = 1; i <= 2; ++i)
        copyFile(fixtures.slowFolder + "/slow-0.jpg",
                 fixtures.slowFolder + "/slow-" + std::to_string(i) + ".jpg");
    return fixtures;
}

// The order matters. The scratch folder comes first, as the screen's configuration and the
// fixtures are written there, and being declared before the application it outlives it. The
// repetitions are set before the register functions run, since those ask repetitionsFor() as they
// register. Returns 2 for an argument nobody knows and 0 after a run.
int runBenchmarks(int argc, char** argv)
{
    Options options = readOptions(argc, argv);
    const ScratchTree scratch;
    chooseHeadlessScreen(scratch);
    // Shows Qt the program's name alone, so that it neither reads nor removes the benchmark flags.
    // QApplication keeps a reference to this count, which must therefore outlive it.
    int qtArgc = 1;
    QApplication application(qtArgc, argv);

    const Fixtures fixtures = makeFixtures(scratch, options.quick);
    setRepetitionsForAll(options.repetitions);
    registerPictureBenches(fixtures);
    registerFolderBenches(fixtures);
    registerWindowBenches(fixtures);
    registerChildBenches(fixtures);
    registerConfineBenches(fixtures);
    registerSlowFolderBenches(fixtures);
    registerStartBenches();

    int benchArgc = static_cast<int>(options.benchmarkArgs.size());
    // Removes the flags it knows and lowers benchArgc to match; what is left beyond the program's
    // name is unrecognized.
    benchmark::Initialize(&benchArgc, options.benchmarkArgs.data());
    if (benchmark::ReportUnrecognizedArguments(benchArgc, options.benchmarkArgs.data()))
        return 2;
    FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The rig is held in a namespace-scope pointer that would otherwise be destroyed after main()
    // returns, when the QApplication its widgets need is already gone.
    releaseWindowBenches();
    benchmark::Shutdown();
    return 0;
}

} // namespace

} // namespace orvanta::bench

int main(int argc, char** argv)
{
    // As the program sets it at start-up (app/Startup.cpp), so that the figures are its own.
    orvanta::pageMemory::mapLargeBlocksApart();
    try {
        // A child mode is recognized as the first argument and nowhere else; in any other place
        // the flag goes to runBenchmarks() and is refused there as unknown.
        const bool memoryChild = argc > 1 && std::strcmp(argv[1], "--memory-child") == 0;
        const bool bombChild = argc > 1 && std::strcmp(argv[1], "--bomb-child") == 0;
        const bool burstChild = argc > 1 && std::strcmp(argv[1], "--burst-child") == 0;
        const bool scansOpenChild = argc > 1 && std::strcmp(argv[1], "--scans-open-child") == 0;
        const bool scansAheadChild = argc > 1 && std::strcmp(argv[1], "--scans-ahead-child") == 0;
        if (memoryChild || bombChild || burstChild || scansOpenChild || scansAheadChild) {
            // A child chooses no screen of its own: it runs on whatever platform its environment
            // names. It also writes no fixtures here, and gets the full argument list to read for
            // itself.
            int qtArgc = 1;
            QApplication application(qtArgc, argv);
            if (burstChild)
                return orvanta::bench::runBurstChild(argc, argv);
            if (scansOpenChild)
                return orvanta::bench::runScansOpenChild(argc, argv);
            if (scansAheadChild)
                return orvanta::bench::runScansAheadChild(argc, argv);
            // The other three modes have returned by now, so what is not the memory child is the
            // bomb child.
            return memoryChild ? orvanta::bench::runMemoryChild(argc, argv)
                               : orvanta::bench::runBombChild(argc, argv);
        }
        return orvanta::bench::runBenchmarks(argc, argv);
    } catch (const std::exception& failure) {
        // Catching here also makes sure the stack is unwound, so the scratch tree's destructor
        // runs when a fixture or a set-up step throws. The exit code 1 differs from the 2 given
        // for unknown arguments.
        std::fprintf(stderr, "orvanta-bench: %s\n", failure.what());
        return 1;
    }
}
