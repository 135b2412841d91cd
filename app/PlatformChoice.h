#pragma once

#include <string>
#include <string_view>

namespace orvanta {

/** What the session says about the display, read from the environment before Qt starts. */
struct DisplaySession {
    std::string_view chosenPlatform; // QT_QPA_PLATFORM
    std::string_view waylandDisplay; // WAYLAND_DISPLAY
    std::string_view sessionType;    // XDG_SESSION_TYPE
    std::string_view xDisplay;       // DISPLAY
};

/**
 * The platforms Qt is to try in turn, or an empty string to leave Qt's own choice alone.
 * In a Wayland session the program runs natively where Qt's Wayland plugin is installed and
 * through XWayland where it is not, instead of aborting for want of the plugin.
 */
std::string platformChoice(const DisplaySession& session);

/**
 * The one line to print when the session has no display the program could show its windows
 * on, naming the variable that is missing; empty when it has one, or when the platform chosen
 * needs none (offscreen, a VNC server, a framebuffer). Without it Qt ends with its advice to
 * reinstall the program, which sends a user the wrong way.
 */
std::string missingDesktop(const DisplaySession& session);

/** Applies platformChoice to this process's environment; called before the application exists. */
void choosePlatform();

/** The session as this process's environment tells it. */
DisplaySession displaySession();

} // namespace orvanta
