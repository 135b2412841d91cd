// decode: our loading and full decoding against djpeg; draw: painting a decoded picture by the
// fit rule into the preview's and the picture window's box.

#include <memory>
#include <set>

#include <QImage>
#include <QPainter>

#include "bench/Benches.h"
#include "bench/FigureTable.h"
#include "bench/ProcessTiming.h"
#include "bench/Stopwatch.h"
#include "picture/PictureFile.h"
#include "ui/FitRule.h"

namespace orvanta::bench {

namespace {

constexpr double kDecodeAllowance = 1.10;

std::vector<std::string> djpegCommand(const std::string& path)
{
    return {"djpeg", "-dct", "float", "-outfile", "/dev/null", path};
}

double ourDecodeMs(const std::string& path)
{
    const Stopwatch watch;
    const std::shared_ptr<JpegPicture> picture = loadPictureFile(path);
    picture->decoded();
    return watch.ms(); // freeing the picture is left out, as djpeg's exit is not
}

/** One untimed round of both, so that the first repetition does not pay for cold caches. */
void warmUp(const std::string& path)
{
    static std::set<std::string> warmed;
    if (warmed.insert(path).second) {
        ourDecodeMs(path);
        timeProcessMs(djpegCommand(path));
    }
}

void decodeFigure(benchmark::State& state, const std::string& path)
{
    warmUp(path);
    for (auto _ : state) {
        const double ours = ourDecodeMs(path);
        const double djpeg = timeProcessMs(djpegCommand(path));
        state.SetIterationTime(ours / 1000);
        recordFigure(state, ours, djpeg, kDecodeAllowance * djpeg);
    }
}

// Each repetition paints a picture decoded just before, as the picture box paints each new
// picture once: the first paint is the one the user waits for, with whatever memory it needs
// still fresh.
void drawFigure(benchmark::State& state, const std::string& path, QSize box, double targetMs)
{
    // The widget's backing store: it exists before a paint starts.
    QImage canvas(box, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::gray);
    std::shared_ptr<JpegPicture> picture;
    for (auto _ : state) {
        picture.reset(); // one at a time, as a 48 MP picture takes 144 MB
        picture = loadPictureFile(path);
        picture->decoded();
        const Stopwatch watch;
        {
            QPainter painter(&canvas);
            const FitSize fit =
                fitRule(box.width(), box.height(), picture->width(), picture->height());
            picture->draw(painter, QRect(0, 0, fit.width, fit.height));
        }
        const double ours = watch.ms();
        state.SetIterationTime(ours / 1000);
        recordFigure(state, ours, 0, targetMs);
    }
}

struct Box {
    const char* label;
    QSize size;
    double targetMs;
};

int drawRepetitions(const PictureFixture& picture)
{
    return picture.label == "48MP" ? 5 : 9;
}

constexpr Box kBoxes[] = {{"preview", {184, 129}, 5}, {"window", {1910, 1030}, 25}};

} // namespace

void registerPictureBenches(const Fixtures& fixtures)
{
    for (const PictureFixture& picture : fixtures.pictures) {
        const std::string name = "decode/" + picture.label;
        describeFigure({name, "ms", "djpeg -dct float", "1.10 x djpeg"});
        benchmark::RegisterBenchmark(name.c_str(), decodeFigure, picture.path)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(picture.repetitions)
            ->DisplayAggregatesOnly(true)
            ->Unit(benchmark::kMillisecond);
    }
    for (const PictureFixture& picture : fixtures.drawn) {
        for (const Box& box : kBoxes) {
            const std::string name = "draw/" + picture.label + "/" + box.label;
            describeFigure({name, "ms", "(fixed)",
                            std::to_string(box.size.width()) + "x" +
                                std::to_string(box.size.height()) + " box"});
            benchmark::RegisterBenchmark(name.c_str(), drawFigure, picture.path, box.size,
                                         box.targetMs)
                ->UseManualTime()
                ->Iterations(1)
                ->Repetitions(drawRepetitions(picture))
                ->DisplayAggregatesOnly(true)
                ->Unit(benchmark::kMillisecond);
        }
    }
}

} // namespace orvanta::bench
