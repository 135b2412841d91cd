#pragma once

namespace orvanta {

/**
 * Gives screen readers the roles that plain QWidgets lack: both windows are windows (a
 * top-level QWidget would be an anonymous filler) and a picture box is an image. Safe to call
 * more than once; each window calls it before its controls are first asked for.
 */
void installAccessibleRoles();

} // namespace orvanta
