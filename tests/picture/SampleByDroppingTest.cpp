/*
 * Checks that sampleByDropping resizes a picture by copying one source pixel into each target
 * pixel, never mixing neighbours. The source pictures are painted so that a colour tells which
 * position it came from, and each test compares the sampled pixels with the ones it expects to
 * have been picked. The position picked is the target position times the source side, divided by
 * the target side and rounded down, on each axis by itself. The cases cover single rows and
 * columns, several pixel formats, one-bit pixels, extreme shapes and empty input.
 */
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include <QImage>

#include "picture/PaintSampling.h"

namespace orvanta {
namespace {

// Every pixel a colour of its own, so that a sampled pixel names its source position and any
// blending of neighbours shows as a colour that is in no source position.
QRgb positionColour(int x, int y)
{
    // 7 and 11 are odd, so red and green each pass through all 256 values before they repeat.
    // Along one axis the colours are therefore distinct for 256 positions only: in row 0, x = 53
    // and x = 1333 both give (115, 0, 53).
    return qRgb(x * 7 % 256, y * 11 % 256, (x + y) % 256);
}

QImage positionPicture(int width, int height, QImage::Format format)
{
    // Painting happens in RGB32 because setPixel() on an indexed format takes a colour table
    // index, not a colour. The wanted format is reached by converting at the end.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, positionColour(x, y));
    }
    // RGB888 keeps the colours exactly, so tests in that format may compare with positionColour().
    // Grayscale8 and Indexed8 can change them, so tests in those formats compare with the
    // converted source instead.
    return image.convertToFormat(format);
}

struct LineCase {
    int sourceSide;
    int targetSide;
    // Must hold targetSide entries, as the tests index it by target position without a check.
    std::vector<int> sourcePositions; // for each target position
};

// GoogleTest prints a parameter through this operator, so a failing case reads as "5 to 3".
std::ostream& operator<<(std::ostream& out, const LineCase& c)
{
    return out << c.sourceSide << " to " << c.targetSide;
}

class DroppingLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(DroppingLineTest, PicksTheColumnsOfARow)
{
    const LineCase& c = GetParam();
    const QImage source = positionPicture(c.sourceSide, 1, QImage::Format_RGB888);
    const QImage sampled = sampleByDropping(source, QSize(c.targetSide, 1));
    // Fatal on purpose: the loop below reads pixels that exist only if the size is right.
    ASSERT_EQ(sampled.size(), QSize(c.targetSide, 1));
    for (int x = 0; x < c.targetSide; ++x)
        EXPECT_EQ(sampled.pixel(x, 0), positionColour(c.sourcePositions[x], 0)) << "column " << x;
}

TEST_P(DroppingLineTest, PicksTheRowsOfAColumn)
{
    const LineCase& c = GetParam();
    const QImage source = positionPicture(1, c.sourceSide, QImage::Format_RGB888);
    const QImage sampled = sampleByDropping(source, QSize(1, c.targetSide));
    ASSERT_EQ(sampled.size(), QSize(1, c.targetSide));
    for (int y = 0; y < c.targetSide; ++y)
        EXPECT_EQ(sampled.pixel(0, y), positionColour(0, c.sourcePositions[y])) << "row " << y;
}

// For 5 to 8 the positions are t * 5 / 8 rounded down: t = 4 gives 20 / 8 = 2, t = 5 gives 25 / 8
// = 3 and t = 7 gives 35 / 8 = 4. The equal sides must give the row back unchanged.
INSTANTIATE_TEST_SUITE_P(Positions, DroppingLineTest,
                         ::testing::Values(LineCase{5, 3, {0, 1, 3}},
                                           LineCase{5, 8, {0, 0, 1, 1, 2, 3, 3, 4}},
                                           LineCase{10, 4, {0, 2, 5, 7}},
                                           LineCase{7, 7, {0, 1, 2, 3, 4, 5, 6}},
                                           LineCase{9, 1, {0}}, LineCase{1, 4, {0, 0, 0, 0}},
                                           LineCase{3, 10, {0, 0, 0, 0, 1, 1, 1, 2, 2, 2}}));

// Rows and columns are chosen independently, and the pixel bytes are copied whole in each
// format a picture comes in.
class DroppingFormatTest : public ::testing::TestWithParam<QImage::Format> {};

TEST_P(DroppingFormatTest, TakesEachPixelFromItsRowAndColumn)
{
    const QImage source = positionPicture(13, 11, GetParam());
    const QSize target(5, 17);
    const QImage sampled = sampleByDropping(source, target);
    ASSERT_EQ(sampled.size(), target);
    EXPECT_EQ(sampled.format(), GetParam());
    for (int y = 0; y < target.height(); ++y) {
        for (int x = 0; x < target.width(); ++x) {
            // Integer division does the rounding down: the last column, x = 4, reads 52 / 5 = 10
            // and the last row, y = 16, reads 176 / 17 = 10. One axis shrinks while the other
            // grows, so swapped sides would show.
            EXPECT_EQ(sampled.pixel(x, y), source.pixel(x * 13 / 5, y * 11 / 17))
                << "at " << x << "," << y;
        }
    }
}

// The formats take 3, 1, 4 and 1 bytes a pixel. For Indexed8, pixel() looks the value up in the
// image's colour table, so the sampled image needs the table as well as the bytes.
INSTANTIATE_TEST_SUITE_P(Formats, DroppingFormatTest,
                         ::testing::Values(QImage::Format_RGB888, QImage::Format_Grayscale8,
                                           QImage::Format_RGB32, QImage::Format_Indexed8));

TEST(SampleByDropping, SamplesPicturesOfLessThanAByteAPixel)
{
    // Nine one-bit pixels need more than one byte, so a row crosses a byte boundary.
    QImage source(9, 2, QImage::Format_Mono);
    source.fill(0);
    for (int x = 0; x < 9; x += 3)
        source.setPixel(x, 1, 1); // every third pixel of the second row
    const QImage sampled = sampleByDropping(source, QSize(6, 4));
    ASSERT_EQ(sampled.size(), QSize(6, 4));
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            // The columns read are 0, 1, 3, 4, 6 and 7 and the rows 0, 0, 1 and 1, so the set
            // pixels appear at x = 0, 2 and 4 of the two lower target rows.
            EXPECT_EQ(sampled.pixel(x, y), source.pixel(x * 9 / 6, y * 2 / 4))
                << "at " << x << "," << y;
        }
    }
}

TEST(SampleByDropping, StripesStayUnblended)
{
    // Four stripes of a 40 pixel wide picture shrunk to 8: two pixels from each stripe.
    const QRgb stripes[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)};
    QImage source(40, 3, QImage::Format_RGB888);
    for (int x = 0; x < 40; ++x) {
        for (int y = 0; y < 3; ++y)
            source.setPixel(x, y, stripes[x / 10]);
    }
    const QImage sampled = sampleByDropping(source, QSize(8, 2));
    // Target column x reads source column x * 5, which lies in stripe x * 5 / 10 = x / 2.
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(sampled.pixel(x, y), stripes[x / 2]) << "at " << x << "," << y;
    }
}

TEST(SampleByDropping, ExtremeShapesKeepTheirSides)
{
    const QImage wide = positionPicture(4000, 1, QImage::Format_RGB888);
    const QImage fromWide = sampleByDropping(wide, QSize(3, 5));
    for (int y = 0; y < 5; ++y) {
        EXPECT_EQ(fromWide.pixel(0, y), positionColour(0, 0));
        // Column 1 of 3 reads 4000 / 3 = 1333 and column 2 reads 8000 / 3 = 2666. All five target
        // rows come from the single source row.
        EXPECT_EQ(fromWide.pixel(1, y), positionColour(1333, 0));
        EXPECT_EQ(fromWide.pixel(2, y), positionColour(2666, 0));
    }
    const QImage tall = positionPicture(1, 3000, QImage::Format_Grayscale8);
    const QImage fromTall = sampleByDropping(tall, QSize(2, 4));
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(fromTall.pixel(0, y), tall.pixel(0, y * 750));
        EXPECT_EQ(fromTall.pixel(1, y), tall.pixel(0, y * 750));
    }
}

TEST(SampleByDropping, NothingToDrawGivesANullImage)
{
    const QImage picture = positionPicture(4, 4, QImage::Format_RGB888);
    EXPECT_TRUE(sampleByDropping(QImage(), QSize(4, 4)).isNull());
    EXPECT_TRUE(sampleByDropping(picture, QSize(0, 4)).isNull());
    EXPECT_TRUE(sampleByDropping(picture, QSize(4, 0)).isNull());
    // QSize(-1, -1) is what a default constructed QSize holds, so a size that was never set is
    // covered too.
    EXPECT_TRUE(sampleByDropping(picture, QSize(-1, -1)).isNull());
}

} // namespace
} // namespace orvanta
