#include <string>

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

struct DesktopCase {
    const char* chosen;
    const char* xDisplay;
    const char* waylandDisplay;
    const char* sessionType;
    const char* missing; // the end of the line printed, or "" for none
};

class MissingDesktop : public ::testing::TestWithParam<DesktopCase> {};

TEST_P(MissingDesktop, NamesTheVariableAPlatformWouldNeed)
{
    const DesktopCase& row = GetParam();
    const std::string line = missingDesktop({.chosenPlatform = row.chosen,
                                             .waylandDisplay = row.waylandDisplay,
                                             .sessionType = row.sessionType,
                                             .xDisplay = row.xDisplay});
    if (*row.missing == '\0') {
        EXPECT_EQ(line, "");
        return;
    }
    EXPECT_TRUE(line.starts_with("orvanta: needs an X11 or Wayland desktop session")) << line;
    EXPECT_TRUE(line.ends_with(row.missing)) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, MissingDesktop,
    ::testing::Values(
        // Over ssh or on a server: nothing to show windows on.
        DesktopCase{"", "", "", "", "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        DesktopCase{"", "", "", "tty", "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        // Either display is enough when nothing is chosen; a Wayland session without
        // WAYLAND_DISPLAY still has its default socket.
        DesktopCase{"", ":0", "", "", ""}, DesktopCase{"", "", "wayland-0", "", ""},
        DesktopCase{"", "", "", "wayland", ""},
        // A platform chosen needs its own display.
        DesktopCase{"xcb", "", "wayland-0", "wayland", "DISPLAY is not set"},
        DesktopCase{"xcb", ":0", "", "", ""},
        DesktopCase{"wayland", ":0", "", "", "WAYLAND_DISPLAY is not set"},
        DesktopCase{"wayland:nogl", "", "wayland-1", "", ""},
        DesktopCase{"wayland;xcb", ":0", "", "", ""},
        DesktopCase{"wayland;xcb", "", "", "", "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        // Platforms that show nothing on a desktop are the user's business.
        DesktopCase{"offscreen", "", "", "", ""}, DesktopCase{"vnc:size=800x600", "", "", "", ""},
        DesktopCase{"xcb;eglfs", "", "", "", ""}));

} // namespace
} // namespace orvanta
