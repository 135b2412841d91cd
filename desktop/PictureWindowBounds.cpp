/*
 * Works out a picture window's outer rectangle from the screen's, and its client area by taking
 * off the frame, in window units.
 */
#include "desktop/PictureWindowBounds.h"

namespace orvanta {

QRect screenInWindowUnits(const QRect& layout, const QSize& mode, int scale)
{
    // A monitor turned a quarter is laid out with its mode's sides swapped.
    const bool inDevicePixels = layout.size() == mode || layout.size() == mode.transposed();
    if (scale <= 1 || mode.isEmpty() || !inDevicePixels)
        return layout;
    // A 3840x2160 layout at scale 2 becomes 1920x1080; its corner stays put.
    return {layout.topLeft(), layout.size() / scale};
}

QRect screenInWindowUnits(const QRect& layout, const std::vector<WaylandOutput>& outputs)
{
    for (const WaylandOutput& output : outputs) {
        if (QPoint(output.x, output.y) == layout.topLeft())
            return screenInWindowUnits(layout, QSize(output.modeWidth, output.modeHeight),
                                       output.scale);
    }
    return layout;
}

QRect pictureWindowOuter(const QRect& screen, std::optional<QSize> picture)
{
    // A 1920x1080 screen allows at most 1910x1030; a smaller picture limits each side separately.
    QSize size(screen.width() - 10, screen.height() - 50);
    if (picture)
        size = size.boundedTo(*picture);
    return {screen.topLeft() + QPoint(1, 1), size};
}

QRect clientWithin(const QRect& outer, const QMargins& frame)
{
    const QRect client = outer.marginsRemoved(frame);
    // A frame larger than the outer rectangle would give a negative size; it stops at zero.
    return {client.topLeft(), client.size().expandedTo(QSize(0, 0))};
}

} // namespace orvanta
