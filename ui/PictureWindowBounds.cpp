/*
 * Works out the picture window's outer rectangle and the client area inside its frame.
 */
#include "ui/PictureWindowBounds.h"

namespace orvanta {

QRect pictureWindowOuter(const QRect& screen, std::optional<QSize> picture)
{
    QSize size(screen.width() - 10, screen.height() - 50);
    // On a 1920 by 1080 screen, a 3000 by 500 picture gives 1910 by 500.
    if (picture)
        size = size.boundedTo(*picture);
    return {screen.topLeft() + QPoint(1, 1), size};
}

QRect clientWithin(const QRect& outer, const QMargins& frame)
{
    const QRect client = outer.marginsRemoved(frame);
    return {client.topLeft(), client.size().expandedTo(QSize(0, 0))};
}

} // namespace orvanta
