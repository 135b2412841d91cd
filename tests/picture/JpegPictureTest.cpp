/*
 * Writes small one-colour JPEGs in memory and checks the size, pixel format and colour that
 * JpegPicture makes of them, and that drawing stays inside its target. Each case's options both
 * produce the file and give the expected result. Because a picture has a single colour, its whole
 * area can be compared with one value, within kTolerance. Separate fixtures cover RGB and
 * greyscale files, four-channel files and drawing.
 */
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "picture/JpegPicture.h"
#include "support/Colours.h"
#include "support/JpegEdits.h"
#include "support/JpegWriter.h"

namespace orvanta {
namespace {

using test::JpegOptions;

// A one-colour picture comes back within a few units per channel after lossy coding.
constexpr int kTolerance = 4;

struct DecodeCase {
    std::string name;
    JpegOptions written;
};

// GoogleTest prints a failing parameter through this operator; without it the struct would appear
// as raw bytes.
std::ostream& operator<<(std::ostream& out, const DecodeCase& c)
{
    return out << c.name;
}

QColor expectedColour(const JpegOptions& written)
{
    if (!written.greyscale)
        return written.colour;
    // qGray() weights the channels 11, 16 and 5 out of 32, so equal channels come back unchanged:
    // 130 gives 4160 / 32 = 130.
    const int grey = qGray(written.colour.rgb());
    return QColor(grey, grey, grey);
}

class JpegDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

// decoded() is not called here, so the size can only come from what the constructor read.
TEST_P(JpegDecodeTest, KnowsTheSizeFromTheHeaderBeforeDecoding)
{
    const JpegOptions& written = GetParam().written;
    const JpegPicture picture(test::jpegBytes(written));
    EXPECT_EQ(picture.width(), written.width);
    EXPECT_EQ(picture.height(), written.height);
}

TEST_P(JpegDecodeTest, DecodesTheColourAtFullSize)
{
    const JpegOptions& written = GetParam().written;
    JpegPicture picture(test::jpegBytes(written));
    const QImage& image = picture.decoded().pixels;
    EXPECT_FALSE(picture.decoded().failure);
    EXPECT_EQ(picture.decoded().scale, 1);
    ASSERT_EQ(image.size(), QSize(written.width, written.height));
    // Greyscale files keep one byte per pixel; the others are expanded to three.
    EXPECT_EQ(image.format(),
              written.greyscale ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    EXPECT_LE(test::largestDistance(image, image.rect(), expectedColour(written)), kTolerance);
    EXPECT_EQ(picture.width(), written.width);
    EXPECT_EQ(picture.height(), written.height);
    EXPECT_EQ(&picture.decoded().pixels, &image) << "decoded again instead of keeping the picture";
}

// The odd sizes exercise padding. A 17 by 9 picture needs three columns and two rows of 8 by 8
// blocks, and the surplus must not show. A greyscale row of 33 pixels takes 36 bytes in a QImage,
// whose rows are aligned to four bytes.
INSTANTIATE_TEST_SUITE_P(
    Kinds, JpegDecodeTest,
    ::testing::Values(
        DecodeCase{"baseline", JpegOptions{}},
        DecodeCase{"odd_size",
                   JpegOptions{.width = 17, .height = 9, .colour = QColor(30, 160, 90)}},
        DecodeCase{"white", JpegOptions{.colour = Qt::white}},
        DecodeCase{"black", JpegOptions{.colour = Qt::black}},
        DecodeCase{"progressive", JpegOptions{.colour = QColor(20, 60, 220), .progressive = true}},
        DecodeCase{"arithmetic", JpegOptions{.colour = QColor(240, 200, 10), .arithmetic = true}},
        DecodeCase{
            "progressive_arithmetic",
            JpegOptions{.colour = QColor(90, 20, 150), .progressive = true, .arithmetic = true}},
        DecodeCase{"greyscale", JpegOptions{.colour = QColor(130, 130, 130), .greyscale = true}},
        DecodeCase{"greyscale_progressive", JpegOptions{.width = 33,
                                                        .colour = QColor(40, 40, 40),
                                                        .greyscale = true,
                                                        .progressive = true}}),
    [](const auto& info) { return info.param.name; });

struct CmykCase {
    std::string name;
    // With JCS_YCCK libjpeg converts the first three channels before coding and leaves K alone;
    // with JCS_CMYK all four are coded as given.
    J_COLOR_SPACE jpegSpace;
    unsigned char stored[4]; // inverted, as Adobe stores C, M, Y and K
    // With inverted channels, each colour is its channel times K over 255: stored 0, 255, 255, 128
    // gives red 0, green 128 and blue 128.
    QColor colour;
};

std::ostream& operator<<(std::ostream& out, const CmykCase& c)
{
    return out << c.name;
}

class CmykDecodeTest : public ::testing::TestWithParam<CmykCase> {};

TEST_P(CmykDecodeTest, WritesAnAdobeMarkerForItsColourSpace)
{
    // libjpeg marks CMYK files with Adobe's APP14, whose transform byte says whether the
    // channels were converted to YCCK, and stores the channels exactly as it is given them.
    const CmykCase& c = GetParam();
    const test::Bytes bytes = test::cmykJpegBytes(8, 8, c.stored, c.jpegSpace);
    const test::JpegSegment adobe = test::firstSegment(bytes, 0xEE);
    // Keeps the reads below inside the segment. Counted from its FF byte, the marker and length
    // take 4 bytes, "Adobe" 5, and the version and two flag words 6, which puts the transform byte
    // at 15.
    ASSERT_GT(adobe.end, adobe.offset + 15);
    EXPECT_EQ(std::string(bytes.begin() + adobe.offset + 4, bytes.begin() + adobe.offset + 9),
              "Adobe");
    EXPECT_EQ(bytes[adobe.offset + 15], c.jpegSpace == JCS_YCCK ? 2 : 0);
}

TEST_P(CmykDecodeTest, DecodesToTheRgbColour)
{
    const CmykCase& c = GetParam();
    JpegPicture picture(test::cmykJpegBytes(24, 16, c.stored, c.jpegSpace));
    const QImage& image = picture.decoded().pixels;
    ASSERT_EQ(image.size(), QSize(24, 16));
    EXPECT_EQ(image.format(), QImage::Format_RGB888);
    EXPECT_LE(test::largestDistance(image, image.rect(), c.colour), kTolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Colours, CmykDecodeTest,
    ::testing::Values(CmykCase{"cmyk_red", JCS_CMYK, {255, 0, 0, 255}, QColor(255, 0, 0)},
                      CmykCase{"cmyk_white", JCS_CMYK, {255, 255, 255, 255}, Qt::white},
                      CmykCase{"cmyk_black_ink", JCS_CMYK, {255, 255, 255, 0}, Qt::black},
                      // half black over cyan: no red, green and blue halved
                      CmykCase{"cmyk_dark_cyan", JCS_CMYK, {0, 255, 255, 128}, QColor(0, 128, 128)},
                      CmykCase{"ycck_red", JCS_YCCK, {255, 0, 0, 255}, QColor(255, 0, 0)},
                      CmykCase{
                          "ycck_dark_cyan", JCS_YCCK, {0, 255, 255, 128}, QColor(0, 128, 128)}),
    [](const auto& info) { return info.param.name; });

struct DrawCase {
    std::string name;
    JpegOptions written;
    QRect target;
};

std::ostream& operator<<(std::ostream& out, const DrawCase& c)
{
    return out << c.name;
}

class JpegDrawTest : public ::testing::TestWithParam<DrawCase> {};

TEST_P(JpegDrawTest, FillsTheTargetAndNothingElse)
{
    const DrawCase& c = GetParam();
    JpegPicture picture(test::jpegBytes(c.written));
    picture.decoded();
    QImage canvas(100, 80, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        // The inner scope ends the painter before the canvas is read.
        QPainter painter(&canvas);
        picture.draw(painter, c.target);
    }
    EXPECT_LE(test::largestDistance(canvas, c.target, expectedColour(c.written)), kTolerance);
    int changedOutside = 0;
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            // Compared exactly, without kTolerance, so even a faint blend across the target's edge
            // counts as a change.
            if (!c.target.contains(x, y) && canvas.pixel(x, y) != qRgb(255, 255, 255))
                ++changedOutside;
        }
    }
    EXPECT_EQ(changedOutside, 0);
}

// The targets need not keep the picture's proportions. "shrunk" reduces each side to a third,
// "enlarged" ends exactly at the canvas's bottom right corner (55 + 45 = 100, 41 + 39 = 80), and
// "greyscale" squeezes 64 columns into one.
INSTANTIATE_TEST_SUITE_P(
    Targets, JpegDrawTest,
    ::testing::Values(
        DrawCase{"shrunk", JpegOptions{.width = 120, .height = 90, .colour = QColor(30, 60, 200)},
                 QRect(10, 20, 40, 30)},
        DrawCase{"natural", JpegOptions{.width = 40, .height = 30, .colour = QColor(30, 60, 200)},
                 QRect(0, 0, 40, 30)},
        DrawCase{"enlarged", JpegOptions{.width = 4, .height = 3, .colour = QColor(220, 220, 20)},
                 QRect(55, 41, 45, 39)},
        DrawCase{"greyscale",
                 JpegOptions{.width = 64, .height = 64, .colour = Qt::black, .greyscale = true},
                 QRect(3, 5, 1, 70)}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace orvanta
