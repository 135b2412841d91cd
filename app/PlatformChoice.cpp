#include "app/PlatformChoice.h"

#include <cstdlib>

namespace orvanta {
namespace {

std::string_view environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

// "wayland" alone, possibly with the plugin's own options after a colon.
bool onlyWayland(std::string_view platform)
{
    if (platform.find(';') != std::string_view::npos)
        return false;
    const std::string_view name = platform.substr(0, platform.find(':'));
    return name == "wayland";
}

} // namespace

std::string platformChoice(const DisplaySession& session)
{
    // A desktop-wide QT_QPA_PLATFORM=wayland is meant for every Qt program, this one included;
    // only where the plugin cannot start does the X server of the session take over.
    if (!session.chosenPlatform.empty())
        return onlyWayland(session.chosenPlatform) ? std::string(session.chosenPlatform) + ";xcb"
                                                   : std::string();
    if (!session.waylandDisplay.empty() || session.sessionType == "wayland")
        return "wayland;xcb";
    return {};
}

void choosePlatform()
{
    const std::string platforms = platformChoice({.chosenPlatform = environment("QT_QPA_PLATFORM"),
                                                  .waylandDisplay = environment("WAYLAND_DISPLAY"),
                                                  .sessionType = environment("XDG_SESSION_TYPE")});
    if (!platforms.empty())
        ::setenv("QT_QPA_PLATFORM", platforms.c_str(), 1);
}

} // namespace orvanta
