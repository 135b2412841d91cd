#pragma once

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include <QColor>
#include <QImage>

#include "platform/Failure.h"
#include "support/Failures.h"

namespace orvanta::test {

inline std::string jpegError(int code)
{
    return "JPEG error #" + std::to_string(code);
}

/** How far a pixel is from a colour: the largest difference of the three channels. */
inline int colourDistance(QRgb pixel, const QColor& colour)
{
    return std::max({std::abs(qRed(pixel) - colour.red()), std::abs(qGreen(pixel) - colour.green()),
                     std::abs(qBlue(pixel) - colour.blue())});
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

/** Bytes this process has read through read() and its kin so far (/proc/self/io, "rchar"). */
inline long long bytesReadSoFar()
{
    std::ifstream io("/proc/self/io");
    std::string field;
    long long value = 0;
    while (io >> field >> value) {
        if (field == "rchar:")
            return value;
    }
    return -1;
}

} // namespace orvanta::test
