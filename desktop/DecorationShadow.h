#pragma once

#include <QMargins>

class QWindow;

namespace orvanta {

/**
 * The part of the frame Qt reports around a window (QWindow::frameMargins()) that the user does
 * not see as the window: the invisible shadow that Qt's own decoration draws on Wayland (Qt
 * 6.8's on GNOME), outside the window geometry it gives the compositor.
 * Asked of Qt's Wayland window; nothing where there is none, on X11 and before the window is
 * made.
 */
QMargins decorationShadow(const QWindow* window);

} // namespace orvanta
