#include <ostream>
#include <string>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <jerror.h>

#include "PictureTestSupport.h"
#include "picture/JpegPicture.h"
#include "support/JpegEdits.h"
#include "support/JpegWriter.h"

namespace orvanta {
namespace {

using test::Bytes;
using test::failureOf;
using test::jpegError;
using test::JpegOptions;

long peakResidentKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(JpegPictureFailure, ZeroBytesLoadAsNothingAndFailOnceAtDecoding)
{
    JpegPicture picture{Bytes{}};
    EXPECT_EQ(picture.width(), 0);
    EXPECT_EQ(picture.height(), 0);
    EXPECT_EQ(failureOf([&] { picture.decoded(); }), jpegError(JERR_INPUT_EMPTY));
    EXPECT_EQ(failureOf([&] { EXPECT_TRUE(picture.decoded().isNull()); }), "(no failure)");
    EXPECT_EQ(picture.width(), 0);
}

TEST(JpegPictureFailure, TextIsRefusedAtLoad)
{
    const std::string text = "Camera make : Canon\n";
    EXPECT_EQ(failureOf([&] { JpegPicture(Bytes(text.begin(), text.end())); }),
              jpegError(JERR_NO_SOI));
}

// A damaged table only matters once the scan is decoded: the load, which reads the header
// alone, accepts it, and the error comes at the first decoding and only there.
TEST(JpegPictureFailure, ErrorInTheScanSetUpComesAtTheFirstDecodingOnly)
{
    Bytes bytes = test::jpegBytes(JpegOptions{.width = 30, .height = 20});
    const test::JpegSegment dcTable = test::firstSegment(bytes, 0xC4);
    // FF C4, length (2), class and id (1), 16 counts, then the symbols; a DC symbol is a bit
    // count of at most 15.
    ASSERT_EQ(bytes[dcTable.offset + 4], 0x00) << "the first table is not DC table 0";
    bytes[dcTable.offset + 5 + 16] = 0x20;

    JpegPicture picture(bytes);
    EXPECT_EQ(picture.width(), 30);
    EXPECT_EQ(picture.height(), 20);
    EXPECT_EQ(failureOf([&] { picture.decoded(); }), jpegError(JERR_BAD_HUFF_TABLE));
    EXPECT_EQ(failureOf([&] { EXPECT_TRUE(picture.decoded().isNull()); }), "(no failure)");
    EXPECT_EQ(picture.width(), 0);
    EXPECT_EQ(picture.height(), 0);

    QImage canvas(10, 10, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    EXPECT_EQ(failureOf([&] { picture.draw(painter, QRect(0, 0, 10, 10)); }), "(no failure)");
    painter.end();
    EXPECT_EQ(test::largestDistance(canvas, canvas.rect(), Qt::white), 0);
}

TEST(JpegPictureFailure, FirstDrawingThrowsTheDecodingError)
{
    JpegPicture picture{Bytes{}};
    QImage canvas(10, 10, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    EXPECT_EQ(failureOf([&] { picture.draw(painter, QRect(0, 0, 10, 10)); }),
              jpegError(JERR_INPUT_EMPTY));
    EXPECT_EQ(failureOf([&] { picture.draw(painter, QRect(0, 0, 10, 10)); }), "(no failure)");
    painter.end();
    EXPECT_EQ(test::largestDistance(canvas, canvas.rect(), Qt::white), 0);
}

class TruncatedJpegTest : public ::testing::TestWithParam<bool> {};

// Running out of data is only a warning: libjpeg fills in the rest and the picture shows.
TEST_P(TruncatedJpegTest, DecodesWhatIsThere)
{
    const JpegOptions written{
        .width = 64, .height = 64, .colour = QColor(10, 200, 60), .progressive = GetParam()};
    Bytes bytes = test::jpegBytes(written);
    const test::JpegSegment scan = test::firstSegment(bytes, 0xDA);
    const std::size_t dataStart = test::codedDataStart(bytes, scan);
    ASSERT_GT(scan.end - dataStart, 2u);
    bytes.resize(dataStart + (scan.end - dataStart) / 2);

    JpegPicture picture(bytes);
    EXPECT_EQ(picture.width(), 64);
    const std::string failure = failureOf([&] {
        const QImage& image = picture.decoded();
        ASSERT_EQ(image.size(), QSize(64, 64));
        // The first block comes from the data that is there, not from libjpeg's grey filling;
        // a progressive file's first scan holds its colour only coarsely.
        EXPECT_LE(test::largestDistance(image, QRect(0, 0, 8, 8), written.colour), 16);
    });
    EXPECT_EQ(failure, "(no failure)");
}

INSTANTIATE_TEST_SUITE_P(BaselineAndProgressive, TruncatedJpegTest, ::testing::Bool());

struct SizeCase {
    int width;
    int height;
    bool refused;
};

std::ostream& operator<<(std::ostream& out, const SizeCase& c)
{
    return out << c.width << "x" << c.height;
}

class ClaimedSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ClaimedSizeTest, RefusesMoreThanTheLimitAtLoad)
{
    const SizeCase& c = GetParam();
    const Bytes bytes = test::withFrameSize(test::jpegBytes(), c.width, c.height);
    const long peakBefore = peakResidentKilobytes();
    const std::string failure = failureOf([&] {
        const JpegPicture picture(bytes);
        EXPECT_EQ(picture.width(), c.width);
        EXPECT_EQ(picture.height(), c.height);
    });
    if (c.refused) {
        EXPECT_EQ(failure, "JPEG picture too large to show (" + std::to_string(c.width) + " x " +
                               std::to_string(c.height) + " pixels)");
    } else {
        EXPECT_EQ(failure, "(no failure)");
    }
    EXPECT_LT(peakResidentKilobytes() - peakBefore, 64 * 1024) << "the load took pixel memory";
}

INSTANTIATE_TEST_SUITE_P(Sizes, ClaimedSizeTest,
                         ::testing::Values(SizeCase{65500, 65500, true},
                                           SizeCase{32768, 32769, true},
                                           SizeCase{65500, 16394, true},
                                           SizeCase{32768, 32768, false},
                                           SizeCase{65500, 16393, false}));

class ScanLimitTest : public ::testing::TestWithParam<bool> {};

// A progressive file may repeat scans without end, each one a full pass over the coefficients.
TEST_P(ScanLimitTest, DecodesAThousandScansAndRefusesMore)
{
    const Bytes progressive = test::jpegBytes(
        JpegOptions{.width = 16, .height = 16, .progressive = true, .arithmetic = GetParam()});

    JpegPicture thousand(test::withScanCount(progressive, 1000));
    EXPECT_EQ(failureOf([&] { EXPECT_EQ(thousand.decoded().size(), QSize(16, 16)); }),
              "(no failure)");

    JpegPicture tooMany(test::withScanCount(progressive, 1001));
    EXPECT_EQ(tooMany.width(), 16);
    EXPECT_EQ(failureOf([&] { tooMany.decoded(); }), jpegError(JERR_BAD_PROGRESSION));
    EXPECT_EQ(failureOf([&] { EXPECT_TRUE(tooMany.decoded().isNull()); }), "(no failure)");
}

INSTANTIATE_TEST_SUITE_P(HuffmanAndArithmetic, ScanLimitTest, ::testing::Bool());

} // namespace
} // namespace orvanta
