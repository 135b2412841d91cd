#pragma once

class QWidget;

namespace orvanta {

/**
 * Makes a window the active one when a key reaches it before Qt has caught up with the desktop
 * giving it the keyboard, so that the window's shortcuts (Escape, F11, Ctrl+O, Alt+arrows) take
 * that key instead of dropping it. On Wayland the compositor sends a window its keys as soon as
 * it has the keyboard, while Qt makes it active only after a round trip to the compositor; a key
 * typed right after clicking a window of a busy program arrives in between. Installed once for
 * the application; installing it again changes nothing.
 */
void installActivateOnKey();

/**
 * Makes the window the active one where the desktop has given it the keyboard and Qt has not
 * caught up (a modal dialog just closed): the screen reader is told of a window only once Qt
 * counts it active.
 */
void catchUpActiveWindow(QWidget& window);

} // namespace orvanta
