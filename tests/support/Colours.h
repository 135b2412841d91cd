#pragma once

#include <algorithm>
#include <cstdlib>

#include <QColor>
#include <QImage>
#include <QRect>

namespace orvanta::test {

/** How far two colours are apart: the largest difference of their three channels. */
inline int colourDistance(const QColor& a, const QColor& b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                     std::abs(a.blue() - b.blue())});
}

/** The largest colourDistance over the pixels of image inside rect. */
inline int largestDistance(const QImage& image, const QRect& rect, const QColor& colour)
{
    int largest = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x)
            largest = std::max(largest, colourDistance(image.pixel(x, y), colour));
    }
    return largest;
}

} // namespace orvanta::test
