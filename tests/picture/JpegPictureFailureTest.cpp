#include <string>

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <jerror.h>

#include "picture/JpegPicture.h"
#include "support/Colours.h"
#include "support/Failures.h"
#include "support/JpegEdits.h"
#include "support/JpegWriter.h"
#include "support/ResidentMemory.h"

namespace orvanta {
namespace {

using test::Bytes;
using test::failureOf;
using test::jpegError;
using test::JpegOptions;

TEST(JpegPictureFailure, ZeroBytesLoadAsNothingAndFailAtDecoding)
{
    JpegPicture picture{Bytes{}};
    EXPECT_EQ(picture.size(), QSize(0, 0));
    EXPECT_EQ(picture.decoded().failure, jpegError(JERR_INPUT_EMPTY));
    EXPECT_TRUE(picture.decoded().pixels.isNull());
    EXPECT_EQ(picture.size(), QSize(0, 0));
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
    EXPECT_EQ(picture.size(), QSize(30, 20));
    EXPECT_EQ(picture.decoded().failure, jpegError(JERR_BAD_HUFF_TABLE));
    EXPECT_TRUE(picture.decoded().pixels.isNull());
    EXPECT_EQ(picture.size(), QSize(30, 20)) << "the picture keeps its place";

    QImage canvas(10, 10, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    picture.draw(painter, QRect(0, 0, 10, 10));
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
    EXPECT_FALSE(picture.decoded().failure);
    const QImage& image = picture.decoded().pixels;
    ASSERT_EQ(image.size(), QSize(64, 64));
    // The first block comes from the data that is there, not from libjpeg's grey filling;
    // a progressive file's first scan holds its colour only coarsely.
    EXPECT_LE(test::largestDistance(image, QRect(0, 0, 8, 8), written.colour), 16);
}

INSTANTIATE_TEST_SUITE_P(BaselineAndProgressive, TruncatedJpegTest, ::testing::Bool());

// The header alone is read at load: a small file claiming a huge size costs nothing until it is
// decoded, and then only what its reduced scale needs (see OverBudgetTest).
TEST(JpegPictureFailure, ClaimedHugeSizeLoadsWithoutPixelMemory)
{
    const Bytes bytes = test::withFrameSize(test::jpegBytes(), 65500, 65500);
    const long peakBefore = test::peakResidentKilobytes();
    const JpegPicture picture(bytes);
    EXPECT_EQ(picture.size(), QSize(65500, 65500));
    EXPECT_FALSE(picture.isDecoded());
    EXPECT_LT(test::peakResidentKilobytes() - peakBefore, 16 * 1024)
        << "the load took pixel memory";
}

} // namespace
} // namespace orvanta
