#pragma once

#include <optional>
#include <vector>

#include <QMargins>
#include <QRect>

#include "desktop/WaylandOutputs.h"

namespace orvanta {

/**
 * A screen's rectangle in a window's own units, from the rectangle the toolkit gives it in the
 * compositor's layout (`layout`), the monitor's current mode in device pixels (`mode`, empty
 * where unknown) and the scale windows are drawn at there (`scale`). A compositor whose layout
 * is in device pixels (GNOME's mutter in its default, physical, mode) reports a monitor at
 * scale 2 as large as its mode, where a window measures it at half that; any other layout is
 * already in a window's units.
 */
QRect screenInWindowUnits(const QRect& layout, const QSize& mode, int scale);

/** The same, with the mode and scale of the output that lies where the screen does, if any. */
QRect screenInWindowUnits(const QRect& layout, const std::vector<WaylandOutput>& outputs);

/**
 * The picture window's outer rectangle on a screen (logical pixels): one pixel in from the
 * screen's top-left corner, screen width - 10 by screen height - 50, then the picture's size in
 * each direction where that is smaller; no picture keeps the screen-derived size.
 */
QRect pictureWindowOuter(const QRect& screen, std::optional<QSize> picture);

/**
 * The client area that gives `outer` with `frame` around it, the frame and caption that the
 * program knows of (zero where the compositor draws them without saying how large), so the
 * frame is counted once. Empty, never negative, where the frame alone is larger (a picture of
 * no pixels gets no client area, so nothing is painted).
 */
QRect clientWithin(const QRect& outer, const QMargins& frame);

} // namespace orvanta
