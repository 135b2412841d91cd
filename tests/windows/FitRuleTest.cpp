#include <ostream>

#include <gtest/gtest.h>

#include "ui/FitRule.h"

namespace orvanta {
namespace {

struct FitCase {
    int boxWidth;
    int boxHeight;
    int pictureWidth;
    int pictureHeight;
    int width;
    int height;
};

std::ostream& operator<<(std::ostream& out, const FitCase& c)
{
    return out << c.pictureWidth << "x" << c.pictureHeight << " in " << c.boxWidth << "x"
               << c.boxHeight;
}

class FitRuleTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitRuleTest, GivesTheShownSize)
{
    const FitCase& c = GetParam();
    const FitSize size = fitRule(c.boxWidth, c.boxHeight, c.pictureWidth, c.pictureHeight);
    EXPECT_EQ(size.width, c.width);
    EXPECT_EQ(size.height, c.height);
}

// The box of the picture pane at its default size.
INSTANTIATE_TEST_SUITE_P(
    DefaultBox, FitRuleTest,
    ::testing::Values(
        // fits: natural size, never enlarged
        FitCase{184, 129, 100, 100, 100, 100}, FitCase{184, 129, 184, 129, 184, 129},
        FitCase{184, 129, 0, 0, 0, 0},
        // wider than tall; the ratio 4/3 as a double truncates 172 to 171
        FitCase{184, 129, 640, 480, 171, 129}, FitCase{184, 129, 1600, 1200, 171, 129},
        FitCase{184, 129, 500, 300, 184, 110}, FitCase{184, 129, 185, 129, 184, 128},
        // 184 / (184 / 130.0) comes out just under 130 and truncates to 129
        FitCase{184, 129, 184, 130, 184, 129}, FitCase{184, 129, 2000, 100, 184, 9},
        // taller than wide, and square
        FitCase{184, 129, 480, 640, 96, 129}, FitCase{184, 129, 1000, 1000, 129, 129}));

INSTANTIATE_TEST_SUITE_P(LargeWindow, FitRuleTest,
                         ::testing::Values(FitCase{1910, 1030, 4000, 3000, 1373, 1030},
                                           FitCase{1910, 1030, 1000, 3000, 343, 1030}));

// A side of zero cannot give a ratio: the picture takes the whole box.
INSTANTIATE_TEST_SUITE_P(ZeroSide, FitRuleTest,
                         ::testing::Values(FitCase{184, 129, 0, 500, 184, 129},
                                           FitCase{184, 129, 500, 0, 184, 129}));

// Boxes of other shapes, where the side fitted first leaves the other too long and the picture
// is fitted again to the other side.
INSTANTIATE_TEST_SUITE_P(OtherBoxShapes, FitRuleTest,
                         ::testing::Values(FitCase{100, 10, 300, 200, 15, 10},
                                           FitCase{10, 100, 200, 300, 10, 15},
                                           FitCase{10, 100, 200, 200, 10, 10},
                                           FitCase{10, 100, 300, 200, 10, 6}));

} // namespace
} // namespace orvanta
