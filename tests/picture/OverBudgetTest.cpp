// A picture with too many pixels to decode at full size is decoded at a reduced scale: it keeps
// the size its header gives, draws like the full-size picture, and takes bounded memory.

#include <cstdint>
#include <ostream>

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "picture/JpegPicture.h"
#include "support/Colours.h"
#include "support/JpegWriter.h"
#include "support/ResidentMemory.h"

namespace orvanta {
namespace {

struct ScaleCase {
    std::uint64_t width;
    std::uint64_t height;
    int scale;
};

std::ostream& operator<<(std::ostream& out, const ScaleCase& c)
{
    return out << c.width << "x" << c.height;
}

class DecodeScaleTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(DecodeScaleTest, IsTheSmallestReductionBelowTheBudget)
{
    EXPECT_EQ(decodeScale(GetParam().width, GetParam().height), GetParam().scale);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DecodeScaleTest,
                         ::testing::Values(ScaleCase{0, 0, 1}, ScaleCase{1, 1, 1},
                                           ScaleCase{14204, 10652, 1}, // a 150-megapixel camera
                                           ScaleCase{16383, 16384, 1}, ScaleCase{16384, 16384, 2},
                                           ScaleCase{65535, 4096, 1}, ScaleCase{65535, 4097, 2},
                                           ScaleCase{32768, 32767,
                                                     4}, // rounded up, half of each side is 2^28
                                           ScaleCase{32766, 32766, 2}, ScaleCase{65535, 65535, 8}));

TEST(OverBudget, KeepsItsSizeDrawsItsQuartersAndStaysInBounds)
{
    // Greyscale, so that a quarter of the full picture's memory is 64 MiB rather than 192.
    const std::vector<QColor> quarters = {QColor(20, 20, 20), QColor(90, 90, 90),
                                          QColor(160, 160, 160), QColor(230, 230, 230)};
    JpegPicture picture(test::jpegBytes(
        {.width = 16384, .height = 16400, .greyscale = true, .quality = 50, .quarters = quarters}));
    EXPECT_EQ(picture.size(), QSize(16384, 16400));

    const long peakBefore = test::peakResidentKilobytes();
    const Decoded& decoded = picture.decoded();
    const long growth = test::peakResidentKilobytes() - peakBefore;
    EXPECT_FALSE(decoded.failure);
    EXPECT_EQ(decoded.scale, 2);
    EXPECT_EQ(decoded.pixels.size(), QSize(8192, 8200));
    EXPECT_EQ(picture.size(), QSize(16384, 16400)) << "the picture's size is its header's";
    // The full-size picture alone would take 256 MiB.
    EXPECT_LT(growth, 64 * 1024 + 32 * 1024) << "kilobytes";

    QImage canvas(160, 160, QImage::Format_RGB32);
    canvas.fill(Qt::red);
    {
        QPainter painter(&canvas);
        picture.draw(painter, canvas.rect());
    }
    const QPoint centres[] = {{40, 40}, {120, 40}, {40, 120}, {120, 120}};
    for (int quarter = 0; quarter < 4; ++quarter) {
        EXPECT_LE(test::colourDistance(canvas.pixel(centres[quarter]), quarters[quarter]), 4)
            << "quarter " << quarter;
    }
}

} // namespace
} // namespace orvanta
