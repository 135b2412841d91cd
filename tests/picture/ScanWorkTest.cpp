// A progressive file's decode costs what its picture is, not what its scans say: many scans of
// a small picture show whole, a large picture's endless refinements show up to the budget, and
// the coefficient buffer counts towards the memory a decode may take.

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "picture/JpegDecoder.h"
#include "support/Colours.h"
#include "support/JpegEdits.h"
#include "support/JpegWriter.h"
#include "support/ResidentMemory.h"

namespace orvanta {
namespace {

using test::Bytes;
using test::JpegOptions;

struct ScanRow {
    std::string name;
    // Called when the test runs, so that a row's file is not built while the rows are being
    // registered.
    std::function<Bytes()> bytes;
    QSize size;
    Extent extent;
    // How many scans the decoder is to report as decoded, which for a file stopped by the budget
    // is fewer than the file has.
    int scans;
    QColor colour;
};

std::ostream& operator<<(std::ostream& out, const ScanRow& row)
{
    return out << row.name;
}

class ScanWorkTest : public ::testing::TestWithParam<ScanRow> {};

TEST_P(ScanWorkTest, ShowsWhatTheBudgetAllows)
{
    const ScanRow& row = GetParam();
    const Decoded decoded = decodeJpeg(row.bytes());
    // gtest evaluates the message only when the check fails, so the optional is dereferenced only
    // when it holds a failure.
    EXPECT_FALSE(decoded.failure) << *decoded.failure;
    EXPECT_EQ(decoded.extent, row.extent);
    EXPECT_EQ(decoded.scale, 1);
    EXPECT_EQ(decoded.pixels.size(), row.size);
    EXPECT_EQ(decoded.work.scans, row.scans);
    EXPECT_LE(decoded.work.blocks, decoded.work.budget);
    // An EXPECT that fails does not end the test, so a null image can get this far, and it has no
    // pixel to look at.
    if (!decoded.pixels.isNull()) {
        EXPECT_LE(
            test::colourDistance(decoded.pixels.pixel(row.size.width() / 2, row.size.height() / 2),
                                 row.colour),
            4);
    }
}

// No row names a colour for jpegBytes, so this has to match the one the writer paints by default,
// within the tolerance of 4 per channel.
const QColor kRed(200, 40, 40);
// A JPEG block whose coefficients are all zero decodes to the middle of the range, 128.
const QColor kGrey(128, 128, 128);

// The picture has only 2 x 2 luma blocks, so nearly all that another scan adds to the work is its
// fixed kScanCost.
Bytes small(int scans, bool arithmetic)
{
    return test::withScanCount(
        test::jpegBytes({.width = 16, .height = 16, .progressive = true, .arithmetic = arithmetic}),
        scans);
}

// 256 x 256 blocks: the budget is the floor, 2^22 block-scans, some 64 refinements.
constexpr int kBombScans = 300;
// 2^22 / 65536 would be exactly 64 scans; kScanCost, charged for each scan on top of its blocks,
// brings that below 64. The division rounds down because a scan that does not fit is not counted.
constexpr int kBombShown = (1 << 22) / (256 * 256 + static_cast<int>(kScanCost));

INSTANTIATE_TEST_SUITE_P(
    Files, ScanWorkTest,
    ::testing::Values(
        ScanRow{"ThousandAndOneScans",
                [] { return small(1001, false); },
                {16, 16},
                Extent::Whole,
                1001,
                kRed},
        ScanRow{"FiveThousandArithmeticScans",
                [] { return small(5000, true); },
                {16, 16},
                Extent::Whole,
                5000,
                kRed},
        ScanRow{"SimpleProgression",
                [] { return test::jpegBytes({.width = 640, .height = 480, .progressive = true}); },
                {640, 480},
                Extent::Whole,
                10,
                kRed},
        ScanRow{"RefinementsOfALargePicture",
                [] { return test::refinementScans(2048, 2048, kBombScans); },
                {2048, 2048},
                Extent::UpToWorkBudget,
                kBombShown,
                kGrey}),
    [](const auto& info) { return info.param.name; });

TEST(ScanWork, IsCountedInPassesOverTheWholePicture)
{
    // Above the floor, the budget is kWorkPasses passes over every block of every component.
    const Decoded decoded = decodeJpeg(test::refinementScans(4096, 6144, 40));
    const std::uint64_t blocks = 512 * 768;
    EXPECT_EQ(decoded.work.budget, kWorkPasses * blocks);
    EXPECT_EQ(decoded.extent, Extent::UpToWorkBudget);
    // Less than one pass of the budget may be left over, so stopping early fails here just as
    // overrunning fails below.
    EXPECT_GT(decoded.work.blocks, (kWorkPasses - 1) * blocks);
    EXPECT_LE(decoded.work.blocks, decoded.work.budget);
}

TEST(DecodeCost, CountsTheCoefficientsOfAMultiScanFile)
{
    const auto cost = [](const JpegOptions& options) {
        return readDecodeCost(test::jpegBytes(options));
    };
    EXPECT_EQ(cost({.width = 256, .height = 128}).coefficientBytes, 0u) << "baseline";
    const DecodeCost full =
        cost({.width = 256, .height = 128, .progressive = true, .halfChroma = false});
    // Three components of 32 x 16 blocks each, as the chroma is not halved, at 128 bytes for the
    // 64 coefficients of a block: 196608 bytes.
    EXPECT_EQ(full.coefficientBytes, 3u * 32 * 16 * 128);
    EXPECT_EQ(full.channels, 3);
    // The chroma of 4:2:0 is a quarter of the luma's blocks.
    EXPECT_EQ(cost({.width = 256, .height = 128, .progressive = true}).coefficientBytes,
              (32 * 16 + 2 * 16 * 8) * 128u);
    EXPECT_EQ(cost({.width = 256, .height = 128, .greyscale = true, .progressive = true}).channels,
              1);
}

struct CostCase {
    DecodeCost cost;
    // 0 where no reduction fits.
    int scale;
};

std::ostream& operator<<(std::ostream& out, const CostCase& c)
{
    return out << c.cost.width << "x" << c.cost.height << "x" << c.cost.channels << "+"
               << c.cost.coefficientBytes;
}

class CostScaleTest : public ::testing::TestWithParam<CostCase> {};

TEST_P(CostScaleTest, IsTheSmallestReductionThatFits)
{
    EXPECT_EQ(decodeScale(GetParam().cost), GetParam().scale);
}

// Sides are rounded up to whole blocks of 8, and the luma's bytes are then scaled by all shares
// over the luma's. 16000 x 16000 has 2000 x 2000 luma blocks, 512000000 bytes; with shares 2 and
// 1, as in 4:2:0, the total is 768000000.
constexpr std::uint64_t coefficients(std::uint64_t width, std::uint64_t height,
                                     std::uint64_t lumaShare, std::uint64_t chromaShare)
{
    return (width + 7) / 8 * ((height + 7) / 8) * 128 * (lumaShare + chromaShare) / lumaShare;
}

// Reducing shrinks the pixels but not the coefficients. The 4:4:4 row of 16000 x 16000 needs
// 1536000000 bytes of coefficients plus 768000000 of pixels at full size, but only 192000000 of
// pixels at half, where it fits. The CMYK row has 2 GiB of coefficients at every scale, hence 0.
// In the last row a quarter of each side rounds up to 16384, which is 2^28 pixels again and over
// the pixel budget, so it takes an eighth.
INSTANTIATE_TEST_SUITE_P(
    Files, CostScaleTest,
    ::testing::Values(
        CostCase{{16000, 16000, 3, 0}, 1},                                // baseline, as before
        CostCase{{16384, 16384, 3, 0}, 2},                                // the pixel budget
        CostCase{{16000, 16000, 3, coefficients(16000, 16000, 1, 2)}, 2}, // progressive 4:4:4
        CostCase{{16000, 16000, 3, coefficients(16000, 16000, 2, 1)}, 1}, // progressive 4:2:0
        CostCase{{16383, 16383, 3, coefficients(16383, 16383, 1, 2)}, 2},
        CostCase{{16383, 16383, 1, coefficients(16383, 16383, 1, 0)}, 1}, // greyscale
        CostCase{{16383, 16383, 3, coefficients(16383, 16383, 1, 3)}, 0}, // CMYK: never fits
        CostCase{{65535, 65535, 3, 0}, 8}));

TEST(DecodeCost, PicksTheScaleThatFitsAndStaysWithinIt)
{
    const Bytes bytes =
        test::jpegBytes({.width = 2048, .height = 2048, .progressive = true, .halfChroma = false});
    // 256 x 256 blocks in three components: 25165824 bytes. The limit set below leaves 1835008
    // bytes beside them, enough for the 786432 of 512 x 512 pixels but not for the 3145728 of 1024
    // x 1024.
    const std::uint64_t coefficientBytes = readDecodeCost(bytes).coefficientBytes;
    // Room for the coefficients and a quarter's pixels, not for half's.
    const std::uint64_t memory = coefficientBytes + 512 * 512 * 3 + (1 << 20);

    // A peak never falls, so it has to be read before the decode for the difference to show what
    // the decode added.
    const long peakBefore = test::peakResidentKilobytes();
    const Decoded decoded = decodeJpeg(bytes, {.memory = memory});
    const long growth = test::peakResidentKilobytes() - peakBefore;
    EXPECT_FALSE(decoded.failure);
    EXPECT_EQ(decoded.scale, 4);
    EXPECT_EQ(decoded.pixels.size(), QSize(512, 512));
    if (test::kResidentMemoryIsTheProgramsOwn)
        EXPECT_LE(growth * 1024, static_cast<long>(memory) + (4 << 20)) << "kilobytes";

    // With the whole limit taken by coefficients, not one byte is left for pixels at any scale, so
    // the decode is refused and gives no image.
    const Decoded refused = decodeJpeg(bytes, {.memory = coefficientBytes});
    EXPECT_EQ(refused.failure, "JPEG picture too large to show (2048 x 2048 pixels)");
    EXPECT_TRUE(refused.pixels.isNull());
}

} // namespace
} // namespace orvanta
