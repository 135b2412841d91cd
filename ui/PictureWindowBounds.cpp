#include "ui/PictureWindowBounds.h"

#include <algorithm>

namespace orvanta {

PictureWindowBounds pictureWindowBounds(const QRect& screen, const QMargins& frame,
                                        std::optional<QSize> picture)
{
    QSize size(screen.width() - 10, screen.height() - 50);
    if (picture)
        size = size.boundedTo(*picture);
    const QRect outer(screen.topLeft() + QPoint(1, 1), size);
    return {outer, clientWithin(outer, frame)};
}

QRect clientWithin(const QRect& outer, const QMargins& frame)
{
    const QRect client = outer.marginsRemoved(frame);
    return {client.topLeft(), client.size().expandedTo(QSize(0, 0))};
}

} // namespace orvanta
