// decode: our loading and full decoding against djpeg; fresh: the part of it that djpeg does
// not do, taking and filling fresh memory for the bytes and the picture; draw: painting a
// decoded picture by the fit rule into the preview's and the picture window's box.

#include <memory>
#include <set>

#include <QImage>
#include <QPainter>

#include "bench/Benches.h"
#include "bench/FigureTable.h"
#include "bench/ProcessTiming.h"
#include "bench/Stopwatch.h"
#include "picture/PictureFile.h"
#include "picture/PixelMemory.h"
#include "platform/RegularFile.h"
#include "ui/FitRule.h"

namespace orvanta::bench {

namespace {

constexpr double kDecodeAllowance = 1.10;

std::vector<std::string> djpegCommand(const std::string& path)
{
    return {"djpeg", "-dct", "float", "-outfile", "/dev/null", path};
}

double djpegMs(const std::string& path)
{
    return timeProcessMs(djpegCommand(path));
}

double ourDecodeMs(const std::string& path)
{
    const Stopwatch watch;
    const std::shared_ptr<JpegPicture> picture = loadPictureFile(path);
    picture->decoded();
    return watch.ms(); // freeing the picture is left out, as djpeg's exit is not
}

/**
 * What the decode does that djpeg does not, and nothing else: the file's bytes and the picture
 * in fresh memory, taken as the decode takes them, every byte written once. djpeg reads through
 * a small buffer and writes its rows to a file, so it never touches that much memory.
 */
double freshMemoryMs(long fileBytes, QSize picture)
{
    const Stopwatch watch;
    const PictureBytes bytes(static_cast<size_t>(fileBytes));
    QImage pixels = imageInLargePages(picture.width(), picture.height(), QImage::Format_RGB888);
    pixels.fill(0);
    const double ms = watch.ms();
    benchmark::DoNotOptimize(bytes.data());
    benchmark::DoNotOptimize(pixels.constBits());
    return ms;
}

/** One untimed round of both, so that the first repetition does not pay for cold caches. */
void warmUp(const std::string& path)
{
    static std::set<std::string> warmed;
    if (warmed.insert(path).second) {
        ourDecodeMs(path);
        djpegMs(path);
    }
}

void decodeFigure(benchmark::State& state, const std::string& path)
{
    warmUp(path);
    for (auto _ : state) {
        const TimedPair pair =
            timeInTurn([&] { return ourDecodeMs(path); }, [&] { return djpegMs(path); });
        state.SetIterationTime(pair.ours / 1000);
        recordFigure(state, pair.ours, pair.reference, kDecodeAllowance * pair.reference);
    }
}

void floorFigure(benchmark::State& state, const std::string& path)
{
    warmUp(path);
    const long fileBytes = static_cast<long>(regularFileBytes(path).size());
    const QSize picture = loadPictureFile(path)->size();
    for (auto _ : state) {
        const TimedPair pair = timeInTurn([&] { return freshMemoryMs(fileBytes, picture); },
                                          [&] { return djpegMs(path); });
        state.SetIterationTime(pair.ours / 1000);
        recordFigure(state, pair.ours, pair.reference, 0);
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

// The fresh figure explains the decode's and spreads far less; the draw figures spread by well
// under a millisecond once past their first paint.
constexpr int kFreshRepetitions = 9;
constexpr int kDrawRepetitions = 9;

constexpr Box kBoxes[] = {{"preview", {184, 129}, 5}, {"window", {1910, 1030}, 25}};

} // namespace

void registerPictureBenches(const Fixtures& fixtures)
{
    for (const PictureFixture& picture : fixtures.pictures) {
        registerFigure({"decode/" + picture.label, "ms", "djpeg -dct float", "1.10 x djpeg"},
                       repetitionsFor(picture.repetitions), decodeFigure, picture.path);
        registerFigure({"fresh/" + picture.label, "ms", "djpeg -dct float", "(the decode's floor)"},
                       repetitionsFor(kFreshRepetitions), floorFigure, picture.path);
    }
    for (const PictureFixture& picture : fixtures.drawn) {
        for (const Box& box : kBoxes) {
            registerFigure({"draw/" + picture.label + "/" + box.label, "ms", "(fixed)",
                            std::to_string(box.size.width()) + "x" +
                                std::to_string(box.size.height()) + " box"},
                           repetitionsFor(kDrawRepetitions), drawFigure, picture.path, box.size,
                           box.targetMs);
        }
    }
}

} // namespace orvanta::bench
