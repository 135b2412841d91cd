// A JPEG file's bytes as the program gets them: the header at load, then the decode at the
// scale that the first byte of the input chooses (or the program's own choice), then the
// sampling for painting. Failures the user would see are expected; anything else the sanitizers
// or the checks below catch is a fault.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <QImage>

#include "picture/JpegDecoder.h"
#include "picture/PaintSampling.h"
#include "platform/Failure.h"

namespace {

// Every header is decoded at some scale below the program's budget, which is still hundreds of
// megabytes; a fuzz run of that size would only measure the machine, so decodes that would
// give more pixels than this are left out.
constexpr std::uint64_t kMaxFuzzedPixels = 1u << 22;

void require(bool condition)
{
    if (!condition)
        std::abort();
}

std::uint64_t scaledSide(int side, int scale)
{
    return (static_cast<std::uint64_t>(side) + scale - 1) / scale;
}

// 0 stands for the program's own choice, as the windows make it: from the decode's whole cost,
// and none (0 again) where the picture fits at no scale.
int chosenScale(std::uint8_t byte, const orvanta::PictureBytes& bytes)
{
    static constexpr int kScales[] = {0, 1, 2, 4, 8};
    const int scale = kScales[byte % 5];
    return scale == 0 ? orvanta::decodeScale(orvanta::readDecodeCost(bytes)) : scale;
}

void decodeAndSample(const orvanta::PictureBytes& bytes, const orvanta::JpegSize& size, int scale)
{
    const orvanta::Decoded decoded = orvanta::decodeJpeg(bytes, {.scale = scale});
    const QImage& pixels = decoded.pixels;
    require(decoded.scale == scale);
    require(pixels.isNull() || pixels.width() == int(scaledSide(size.width, scale)));
    require(pixels.height() <= int(scaledSide(size.height, scale)));
    require(decoded.failure || pixels.height() == int(scaledSide(size.height, scale)));
    require(!pixels.isNull() || decoded.failure);
    const QImage sample = orvanta::sampleForPainting(pixels, QSize(37, 23));
    require(pixels.isNull() == sample.isNull());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const orvanta::PictureBytes bytes(data + 1, data + size);
    try {
        const orvanta::JpegSize header = orvanta::readJpegSize(bytes);
        const int scale = chosenScale(data[0], bytes);
        if (scale != 0 &&
            scaledSide(header.width, scale) * scaledSide(header.height, scale) <= kMaxFuzzedPixels)
            decodeAndSample(bytes, header, scale);
    } catch (const orvanta::Failure&) {
        // Refused at load, as the user would be told.
    }
    return 0;
}
