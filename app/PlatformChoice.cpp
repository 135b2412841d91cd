#include "app/PlatformChoice.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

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

// The names in a list such as "wayland;xcb", each without its options.
std::vector<std::string_view> platformNames(std::string_view platforms)
{
    std::vector<std::string_view> names;
    while (!platforms.empty()) {
        const std::string_view entry = platforms.substr(0, platforms.find(';'));
        names.push_back(entry.substr(0, entry.find(':')));
        platforms.remove_prefix(std::min(platforms.size(), entry.size() + 1));
    }
    return names;
}

std::string needsDesktop(std::string_view missing)
{
    std::string line = "orvanta: needs an X11 or Wayland desktop session to show its windows, and ";
    line.append(missing);
    return line;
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

std::string missingDesktop(const DisplaySession& session)
{
    bool x11 = session.chosenPlatform.empty();
    bool wayland = session.chosenPlatform.empty();
    for (const std::string_view name : platformNames(session.chosenPlatform)) {
        if (name == "xcb")
            x11 = true;
        else if (name == "wayland")
            wayland = true;
        else
            return {}; // a platform of its own, which may need no desktop at all
    }
    // Without WAYLAND_DISPLAY a Wayland client still finds the session's default socket.
    const bool hasWayland = !session.waylandDisplay.empty() || session.sessionType == "wayland";
    if ((x11 && !session.xDisplay.empty()) || (wayland && hasWayland))
        return {};
    if (!wayland)
        return needsDesktop("DISPLAY is not set");
    if (!x11)
        return needsDesktop("WAYLAND_DISPLAY is not set");
    return needsDesktop("neither DISPLAY nor WAYLAND_DISPLAY is set");
}

DisplaySession displaySession()
{
    return {.chosenPlatform = environment("QT_QPA_PLATFORM"),
            .waylandDisplay = environment("WAYLAND_DISPLAY"),
            .sessionType = environment("XDG_SESSION_TYPE"),
            .xDisplay = environment("DISPLAY")};
}

void choosePlatform()
{
    const std::string platforms = platformChoice(displaySession());
    if (!platforms.empty())
        ::setenv("QT_QPA_PLATFORM", platforms.c_str(), 1);
}

} // namespace orvanta
