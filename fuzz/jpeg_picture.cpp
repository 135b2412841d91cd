// A JPEG file's bytes as the program gets them: header at load, full decode at first painting,
// then the drawing's sampling. Failures the user would see are expected; anything else the
// sanitizers or the checks below catch is a fault.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <QImage>

#include "picture/JpegPicture.h"
#include "platform/Failure.h"

namespace {

// The program accepts up to kMaxPicturePixels (gigabytes of pixels); a fuzz run of that size
// would only measure the machine, so headers past this many pixels are loaded but not decoded.
constexpr std::uint64_t kMaxFuzzedPixels = 1u << 22;

void require(bool condition)
{
    if (!condition)
        std::abort();
}

void decodeAndSample(orvanta::JpegPicture& picture)
{
    const int headerWidth = picture.width();
    const int headerHeight = picture.height();
    bool failed = false;
    try {
        picture.decoded();
    } catch (const orvanta::Failure&) {
        failed = true;
    }
    // Later calls never throw and give what the first one kept.
    const QImage& image = picture.decoded();
    require(image.isNull() || image.width() == headerWidth);
    require(image.height() <= headerHeight);
    require(failed || image.height() == headerHeight);
    const QImage sample = orvanta::sampleByDropping(image, QSize(37, 23));
    require(image.isNull() == sample.isNull());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        orvanta::JpegPicture picture(std::vector<unsigned char>(data, data + size));
        const auto pixels = static_cast<std::uint64_t>(picture.width()) *
                            static_cast<std::uint64_t>(picture.height());
        require(pixels <= orvanta::kMaxPicturePixels);
        if (pixels <= kMaxFuzzedPixels)
            decodeAndSample(picture);
    } catch (const orvanta::Failure&) {
        // Refused at load, as the user would be told.
    }
    return 0;
}
