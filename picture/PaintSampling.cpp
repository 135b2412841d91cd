#include "picture/PaintSampling.h"

#include <vector>

#include "picture/JpegPicture.h"
#include "picture/PixelMemory.h"

namespace orvanta {

namespace {

// The rule of sampleByDropping: target position i shows source position i * source / target.
int sourceIndex(int targetIndex, int targetSide, int sourceSide)
{
    return static_cast<int>(static_cast<qint64>(targetIndex) * sourceSide / targetSide);
}

std::vector<int> rgb888ColumnOffsets(int targetWidth, int sourceWidth)
{
    std::vector<int> offsets(static_cast<size_t>(targetWidth));
    for (int x = 0; x < targetWidth; ++x)
        offsets[static_cast<size_t>(x)] = sourceIndex(x, targetWidth, sourceWidth) * 3;
    return offsets;
}

} // namespace

QImage sampleForPainting(const QImage& picture, QSize target)
{
    if (picture.format() != QImage::Format_RGB888 || target.isEmpty())
        return sampleByDropping(picture, target);
    QImage result = imageInLargePages(target.width(), target.height(), QImage::Format_RGB32);
    if (result.isNull())
        return {};
    const std::vector<int> offsets = rgb888ColumnOffsets(target.width(), picture.width());
    for (int y = 0; y < target.height(); ++y) {
        const uchar* from =
            picture.constScanLine(sourceIndex(y, target.height(), picture.height()));
        auto* to = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (const int offset : offsets)
            *to++ = qRgb(from[offset], from[offset + 1], from[offset + 2]);
    }
    return result;
}

} // namespace orvanta
