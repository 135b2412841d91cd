#pragma once

#include <optional>

#include <QMargins>
#include <QRect>

namespace orvanta {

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
