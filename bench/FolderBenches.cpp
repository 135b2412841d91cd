// folder: listing a folder and finding the chosen file in the list, against ls -f.

#include "bench/Benches.h"
#include "bench/FigureTable.h"
#include "bench/ProcessTiming.h"
#include "bench/Stopwatch.h"
#include "browse/FileList.h"
#include "browse/FolderListing.h"

namespace orvanta::bench {

namespace {

constexpr double kListingAllowance = 3.0;

void folderFigure(benchmark::State& state, const std::string& folder)
{
    // The worst place for the chosen file is the end of the list.
    const Paths warm = listJpegFiles(folder);
    const Path chosen = warm.empty() ? Path() : warm.back();
    timeProcessMs({"ls", "-f", folder});
    for (auto _ : state) {
        const Stopwatch watch;
        const Paths files = listJpegFiles(folder);
        const std::int32_t index = findIgnoringCase(files, chosen);
        const double ours = watch.ms();
        if (index < 0) {
            state.SkipWithError("the chosen file was not found in the listing");
            break;
        }
        const double ls = timeProcessMs({"ls", "-f", folder});
        state.SetIterationTime(ours / 1000);
        recordFigure(state, ours, ls, kListingAllowance * ls);
    }
}

} // namespace

void registerFolderBenches(const Fixtures& fixtures)
{
    for (const FolderFixture& folder : fixtures.folders) {
        const std::string name = "folder/" + folder.label;
        describeFigure({name, "ms", "ls -f", "3 x ls -f"});
        benchmark::RegisterBenchmark(name.c_str(), folderFigure, folder.folder)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(folder.repetitions)
            ->DisplayAggregatesOnly(true)
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace orvanta::bench
