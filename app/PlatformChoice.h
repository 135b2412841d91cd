#pragma once

#include <string>
#include <string_view>

namespace orvanta {

/** What the session says about the display, read from the environment before Qt starts. */
struct DisplaySession {
    std::string_view chosenPlatform; // QT_QPA_PLATFORM
    std::string_view waylandDisplay; // WAYLAND_DISPLAY
    std::string_view sessionType;    // XDG_SESSION_TYPE
};

/**
 * The platforms Qt is to try in turn, or an empty string to leave Qt's own choice alone.
 * In a Wayland session the program runs natively where Qt's Wayland plugin is installed and
 * through XWayland where it is not, instead of aborting for want of the plugin.
 */
std::string platformChoice(const DisplaySession& session);

/** Applies platformChoice to this process's environment; called before the application exists. */
void choosePlatform();

} // namespace orvanta
