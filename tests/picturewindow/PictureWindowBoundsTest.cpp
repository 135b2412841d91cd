/*
 * Checks the arithmetic that places the picture window on a screen, with no window opened.
 * pictureWindowOuter turns a screen and an optional picture size into the outer rectangle,
 * clientWithin takes the frame off that, and screenInWindowUnits brings a reported screen into the
 * units windows are measured in. Two tables of rows feed the parameterized tests, and a last test
 * finds the screen's scale in a list of outputs.
 */
#include <optional>

#include <gtest/gtest.h>

#include "desktop/PictureWindowBounds.h"

namespace orvanta {
namespace {

// The outer rectangle starts one unit right of and below the screen's corner and is at most the
// screen's width less 10 by its height less 50: 1910 x 1030 on 1920 x 1080. A picture lowers each
// side on its own; without one the limit itself is taken.
struct BoundsCase {
    const char* what;
    QRect screen;
    QMargins frame;
    std::optional<QSize> picture;
    QRect outer;
    QRect client;
};

class PictureWindowBoundsRule : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(PictureWindowBoundsRule, OuterFromScreenAndPictureClientLessTheFrameOnce)
{
    const BoundsCase& row = GetParam();
    const QRect outer = pictureWindowOuter(row.screen, row.picture);
    EXPECT_EQ(outer, row.outer) << row.what;
    // The frame comes off here and not in pictureWindowOuter, which is given no margins; taking it
    // off in both would shrink the client area twice.
    EXPECT_EQ(clientWithin(outer, row.frame), row.client) << row.what;
    EXPECT_TRUE(row.screen.contains(outer)) << row.what;
}

const QRect fullHd(0, 0, 1920, 1080);
// X11 with a window manager's frame, or Qt's own decoration on Wayland.
const QMargins decorated(3, 30, 3, 3);
const QMargins none;

// The decorated frame turns 1910 x 1030 into 1904 x 997: 3 + 3 off the width, 30 + 3 off the
// height. The 4 x 20 picture would come to -2 x -13 and has to end at 0 x 0. The offset of 1
// counts from the screen's own corner, even a negative one: -1280 gives -1279.
INSTANTIATE_TEST_SUITE_P(
    Cases, PictureWindowBoundsRule,
    ::testing::Values(
        BoundsCase{"no picture, no frame", fullHd, none, std::nullopt, QRect(1, 1, 1910, 1030),
                   QRect(1, 1, 1910, 1030)},
        BoundsCase{"no picture, framed", fullHd, decorated, std::nullopt,
                   QRect(1, 1, 1910, 1030), QRect(4, 31, 1904, 997)},
        BoundsCase{"larger picture", fullHd, decorated, QSize(4000, 3000),
                   QRect(1, 1, 1910, 1030), QRect(4, 31, 1904, 997)},
        BoundsCase{"smaller picture", fullHd, decorated, QSize(640, 480), QRect(1, 1, 640, 480),
                   QRect(4, 31, 634, 447)},
        BoundsCase{"taller only", fullHd, none, QSize(1000, 3000), QRect(1, 1, 1000, 1030),
                   QRect(1, 1, 1000, 1030)},
        BoundsCase{"exactly as high", fullHd, none, QSize(500, 1030), QRect(1, 1, 500, 1030),
                   QRect(1, 1, 500, 1030)},
        BoundsCase{"second screen right of the first", QRect(1920, 0, 1280, 720), decorated,
                   QSize(4000, 3000), QRect(1921, 1, 1270, 670), QRect(1924, 31, 1264, 637)},
        BoundsCase{"screen left of and above the primary", QRect(-1280, -200, 1280, 1024), none,
                   QSize(4000, 3000), QRect(-1279, -199, 1270, 974),
                   QRect(-1279, -199, 1270, 974)},
        BoundsCase{"picture smaller than the frame", fullHd, decorated, QSize(4, 20),
                   QRect(1, 1, 4, 20), QRect(4, 31, 0, 0)}));

struct ScreenCase {
    const char* what;
    QRect layout; // as the toolkit reports the screen
    QSize mode;   // the monitor's mode in device pixels
    int scale;
    QRect inWindowUnits;
};

class ScreenInWindowUnits : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenInWindowUnits, LayoutInDevicePixelsIsDividedByTheScale)
{
    const ScreenCase& row = GetParam();
    EXPECT_EQ(screenInWindowUnits(row.layout, row.mode, row.scale), row.inWindowUnits)
        << row.what;
}

// The size is divided only where the layout has the mode's size, upright or turned a quarter: 2560
// x 1440 at scale 2 becomes 1280 x 720. A layout of 1280 x 720 against a mode of 1920 x 1080 is
// already logical and is kept. The position is not divided, so the second monitor stays at x =
// 1920. QSize() is invalid and matches no layout.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenInWindowUnits,
    ::testing::Values(
        ScreenCase{"scale 1", fullHd, QSize(1920, 1080), 1, fullHd},
        ScreenCase{"mutter's physical layout at scale 2", fullHd, QSize(1920, 1080), 2,
                   QRect(0, 0, 960, 540)},
        ScreenCase{"a logical layout at scale 2", QRect(0, 0, 960, 540), QSize(1920, 1080), 2,
                   QRect(0, 0, 960, 540)},
        ScreenCase{"a logical layout at 1.5, drawn at 2", QRect(0, 0, 1280, 720),
                   QSize(1920, 1080), 2, QRect(0, 0, 1280, 720)},
        ScreenCase{"4K at scale 2 in a logical layout", fullHd, QSize(3840, 2160), 2, fullHd},
        ScreenCase{"physical layout, second monitor at scale 2", QRect(1920, 0, 2560, 1440),
                   QSize(2560, 1440), 2, QRect(1920, 0, 1280, 720)},
        ScreenCase{"physical layout, turned a quarter", QRect(0, 0, 1080, 1920),
                   QSize(1920, 1080), 2, QRect(0, 0, 540, 960)},
        ScreenCase{"mode unknown", fullHd, QSize(), 2, fullHd},
        ScreenCase{"physical layout at scale 3", QRect(0, 0, 3840, 2160), QSize(3840, 2160), 3,
                   QRect(0, 0, 1280, 720)}));

TEST(ScreenInWindowUnitsOfOutputs, TakesTheOutputThatLiesWhereTheScreenDoes)
{
    // Two monitors in mutter's physical layout: 1920 x 1080 at scale 1, 2560 x 1440 at scale 2.
    const std::vector<WaylandOutput> outputs{
        {.x = 0, .y = 0, .modeWidth = 1920, .modeHeight = 1080, .scale = 1},
        {.x = 1920, .y = 0, .modeWidth = 2560, .modeHeight = 1440, .scale = 2}};
    // The position picks the second output; its mode equals the screen's size, so its scale of 2
    // halves both sides. The first output has scale 1 and leaves fullHd whole.
    EXPECT_EQ(screenInWindowUnits(QRect(1920, 0, 2560, 1440), outputs),
              QRect(1920, 0, 1280, 720));
    EXPECT_EQ(screenInWindowUnits(fullHd, outputs), fullHd);
    // No output there (not described yet, or gone): the screen as reported.
    EXPECT_EQ(screenInWindowUnits(QRect(0, 1080, 2560, 1440), outputs),
              QRect(0, 1080, 2560, 1440));
    EXPECT_EQ(screenInWindowUnits(QRect(1920, 0, 2560, 1440), {}), QRect(1920, 0, 2560, 1440));
}

} // namespace
} // namespace orvanta
