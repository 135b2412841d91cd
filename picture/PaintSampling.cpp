/*
 * Scales an image to a given size by picking source pixels, never mixing them. Both public
 * functions work out the byte offset of each target column once, then fill the target row by row
 * from the source row that sourceIndex picks. RGB888 pictures are widened to 32 bits on the way;
 * other formats keep theirs where a pixel fills whole bytes.
 */
#include "picture/PaintSampling.h"

#include <cstring>
#include <vector>

#include "picture/PixelMemory.h"

namespace orvanta {

namespace {

// The rule of sampleByDropping: target position i shows source position i * source / target.
int sourceIndex(int targetIndex, int targetSide, int sourceSide)
{
    // Multiplied in 64 bits, since 40000 * 60000 overflows an int. Rounding down keeps the result
    // below sourceSide: 3 targets over 10 sources give 0, 3 and 6.
    return static_cast<int>(static_cast<qint64>(targetIndex) * sourceSide / targetSide);
}

std::vector<int> sourceColumnOffsets(int targetWidth, int sourceWidth, int pixelBytes)
{
    std::vector<int> offsets(static_cast<size_t>(targetWidth));
    for (int x = 0; x < targetWidth; ++x)
        offsets[static_cast<size_t>(x)] = sourceIndex(x, targetWidth, sourceWidth) * pixelBytes;
    return offsets;
}

} // namespace

QImage sampleByDropping(const QImage& source, QSize target)
{
    if (source.isNull() || target.isEmpty())
        return {};
    // Pixels smaller than a byte have no byte offset to copy from; after the conversion to 32 bits
    // the second call passes this test.
    if (source.depth() % 8 != 0)
        return sampleByDropping(source.convertToFormat(QImage::Format_ARGB32), target);

    QImage result(target, source.format());
    if (result.isNull())
        return {};
    // Indexed pixels are only positions in this table, so the copied bytes need it to keep their
    // colours.
    if (!source.colorTable().isEmpty())
        result.setColorTable(source.colorTable());
    const int pixelBytes = source.depth() / 8;
    const std::vector<int> offsets =
        sourceColumnOffsets(target.width(), source.width(), pixelBytes);
    for (int y = 0; y < target.height(); ++y) {
        const uchar* from = source.constScanLine(sourceIndex(y, target.height(), source.height()));
        uchar* to = result.scanLine(y);
        for (const int offset : offsets) {
            std::memcpy(to, from + offset, static_cast<size_t>(pixelBytes));
            to += pixelBytes;
        }
    }
    return result;
}

QImage sampleForPainting(const QImage& picture, QSize target)
{
    // A null picture has Format_Invalid, so it leaves here too and comes back null.
    if (picture.format() != QImage::Format_RGB888 || target.isEmpty())
        return sampleByDropping(picture, target);
    QImage result = imageInLargePages(target.width(), target.height(), QImage::Format_RGB32);
    if (result.isNull())
        return {};
    const std::vector<int> offsets = sourceColumnOffsets(target.width(), picture.width(), 3);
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
