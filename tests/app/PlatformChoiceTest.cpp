#include <gtest/gtest.h>

#include "app/PlatformChoice.h"

namespace orvanta {
namespace {

struct PlatformCase {
    const char* chosen;
    const char* waylandDisplay;
    const char* sessionType;
    const char* platforms;
};

class PlatformChoice : public ::testing::TestWithParam<PlatformCase> {};

TEST_P(PlatformChoice, WaylandFirstWithTheXServerBehind)
{
    const PlatformCase& row = GetParam();
    EXPECT_EQ(platformChoice({row.chosen, row.waylandDisplay, row.sessionType}), row.platforms);
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, PlatformChoice,
    ::testing::Values(
        // Nothing chosen: a Wayland session is known by its socket or by the session type.
        PlatformCase{"", "wayland-0", "wayland", "wayland;xcb"},
        PlatformCase{"", "wayland-0", "", "wayland;xcb"},
        PlatformCase{"", "", "wayland", "wayland;xcb"},
        PlatformCase{"", "", "x11", ""}, PlatformCase{"", "", "", ""},
        PlatformCase{"", "", "tty", ""},
        // Wayland chosen alone gets the X server behind it, its options kept.
        PlatformCase{"wayland", "wayland-0", "wayland", "wayland;xcb"},
        PlatformCase{"wayland:nogl", "", "", "wayland:nogl;xcb"},
        // Any other choice, a list included, stays the user's.
        PlatformCase{"xcb", "wayland-0", "wayland", ""},
        PlatformCase{"offscreen", "", "", ""}, PlatformCase{"wayland-egl", "wayland-0", "", ""},
        PlatformCase{"wayland;eglfs", "wayland-0", "", ""},
        PlatformCase{"xcb;wayland", "wayland-0", "wayland", ""}));

} // namespace
} // namespace orvanta
