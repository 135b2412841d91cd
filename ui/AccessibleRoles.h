#pragma once

namespace orvanta {

/**
 * Gives screen readers the roles that plain QWidgets lack: both windows are windows (a
 * top-level QWidget would be an anonymous filler) and a picture box is an image; the report box
 * reads by logical line (ui/ReportBoxAccessible). Safe to call
 * more than once. Each window calls it first in its constructor: Qt 6.8 makes and keeps a
 * window's accessible interface at its first title or geometry, before any control exists.
 */
void installAccessibleRoles();

} // namespace orvanta
