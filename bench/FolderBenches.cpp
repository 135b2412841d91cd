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
        std::int32_t index = -1;
        const TimedPair pair = timeInTurn(
            [&] {
                const Stopwatch watch;
                const Paths files = listJpegFiles(folder);
                index = findIgnoringCase(files, chosen);
                return watch.ms();
            },
            [&] {
                return timeProcessMs({"ls", "-f", folder});
            });
        if (index < 0) {
            state.SkipWithError("the chosen file was not found in the listing");
            break;
        }
        state.SetIterationTime(pair.ours / 1000);
        recordFigure(state, pair.ours, pair.reference, kListingAllowance * pair.reference);
    }
}

} // namespace

void registerFolderBenches(const Fixtures& fixtures)
{
    for (const FolderFixture& folder : fixtures.folders) {
        registerFigure({"folder/" + folder.label, "ms", "ls -f", "3 x ls -f"},
                       repetitionsFor(folder.repetitions), folderFigure, folder.folder);
    }
}

} // namespace orvanta::bench
