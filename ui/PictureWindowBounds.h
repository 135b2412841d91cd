#pragma once

#include <optional>

#include <QMargins>
#include <QRect>

namespace orvanta {

/** Where the picture window goes: its outer rectangle, and the client area inside it. */
struct PictureWindowBounds {
    QRect outer;
    QRect client;
};

/**
 * The picture window on a screen (logical pixels): one pixel in from the screen's top-left
 * corner, screen width - 10 by screen height - 50, then the picture's size in each direction
 * where that is smaller; no picture keeps the screen-derived size. `frame` is the frame and
 * caption that the program knows of (zero where the compositor draws them without saying how
 * large), so the client area is the outer rectangle less the frame, counted once.
 */
PictureWindowBounds pictureWindowBounds(const QRect& screen, const QMargins& frame,
                                        std::optional<QSize> picture);

/**
 * The client area that gives `outer` with `frame` around it; empty, never negative, where the
 * frame alone is larger (a picture of no pixels gets no client area, so nothing is painted).
 */
QRect clientWithin(const QRect& outer, const QMargins& frame);

} // namespace orvanta
