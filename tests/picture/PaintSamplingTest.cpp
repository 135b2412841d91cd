/*
 * Compares sampleForPainting with sampleByDropping, which serves as the reference for the pixels a
 * resized picture shows. The parameterised test feeds it RGB888 pictures and expects the result in
 * RGB32; the plain tests cover formats that keep their own format, and sizes or pictures that
 * leave nothing to paint. All of them draw on positionPicture, whose colours follow from the
 * coordinates.
 */
#include <ostream>

#include <gtest/gtest.h>

#include <QImage>

#include "picture/JpegPicture.h"
#include "picture/PaintSampling.h"

namespace orvanta {
namespace {

// Every pixel a colour of its own, so that a pixel taken from the wrong place shows.
QImage positionPicture(int width, int height, QImage::Format format)
{
    // Filled as RGB32 and converted at the end, because on an Indexed8 image setPixel takes a
    // colour table index, not a colour. The channels wrap at 256: pixel (40, 0) becomes red 280 %
    // 256 = 24, green 0, blue 120.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 7 % 256, y * 11 % 256, (x * 3 + y * 5) % 256));
    }
    return image.convertToFormat(format);
}

struct SizeCase {
    QSize picture;
    QSize target;
};

std::ostream& operator<<(std::ostream& out, const SizeCase& c)
{
    return out << c.picture.width() << "x" << c.picture.height() << " to " << c.target.width()
               << "x" << c.target.height();
}

class PaintSamplingTest : public ::testing::TestWithParam<SizeCase> {};

// Painting must show the very pixels the dropping rule picks, only in a format ready to paint.
TEST_P(PaintSamplingTest, ShowsTheDroppingRulesPixelsReadyToPaint)
{
    const SizeCase c = GetParam();
    const QImage picture =
        positionPicture(c.picture.width(), c.picture.height(), QImage::Format_RGB888);
    const QImage painted = sampleForPainting(picture, c.target);
    EXPECT_EQ(painted.format(), QImage::Format_RGB32);
    // QImage's == also compares formats, so the reference must be converted before the pixels can
    // match.
    EXPECT_EQ(painted, sampleByDropping(picture, c.target).convertToFormat(QImage::Format_RGB32));
}

// An uneven shrink, an unchanged size, an enlargement, a shrink by a ratio close to one, and a
// single row.
INSTANTIATE_TEST_SUITE_P(Sizes, PaintSamplingTest,
                         ::testing::Values(SizeCase{{640, 480}, {171, 129}},
                                           SizeCase{{7, 5}, {7, 5}}, SizeCase{{3, 2}, {9, 7}},
                                           SizeCase{{1201, 700}, {1000, 583}},
                                           SizeCase{{4000, 1}, {1910, 1}}));

TEST(PaintSamplingFormats, OtherFormatsAreSampledAsTheyCome)
{
    for (const QImage::Format format :
         {QImage::Format_Grayscale8, QImage::Format_RGB32, QImage::Format_Indexed8}) {
        const QImage picture = positionPicture(50, 30, format);
        const QImage painted = sampleForPainting(picture, QSize(17, 11));
        EXPECT_EQ(painted.format(), format);
        EXPECT_EQ(painted, sampleByDropping(picture, QSize(17, 11))) << int(format);
    }
}

TEST(PaintSamplingFormats, NothingToPaintGivesANullImage)
{
    const QImage picture = positionPicture(8, 8, QImage::Format_RGB888);
    EXPECT_TRUE(sampleForPainting(picture, QSize(0, 5)).isNull());
    EXPECT_TRUE(sampleForPainting(picture, QSize(5, 0)).isNull());
    EXPECT_TRUE(sampleForPainting(QImage(), QSize(5, 5)).isNull());
}

} // namespace
} // namespace orvanta
