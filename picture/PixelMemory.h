#pragma once

#include <QImage>

namespace orvanta {

/**
 * An image like QImage(width, height, format), pixels uninitialised, whose memory the kernel may
 * back with huge pages when it is large. A full-size camera picture then costs a few dozen page
 * faults instead of tens of thousands, which on some virtual machines take longer than decoding
 * it. Null, as QImage's own constructor gives, when the size is invalid or the memory cannot be
 * had.
 */
QImage imageInLargePages(int width, int height, QImage::Format format);

} // namespace orvanta
