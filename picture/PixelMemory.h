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

/**
 * Has the C library give every block of a megabyte or more (a file's bytes, libjpeg's larger
 * buffers) a mapping of its own that goes back to the system when the block is freed. By
 * default glibc raises that limit to the size of the largest block freed so far, after which
 * blocks of a picture file's size are carved from the per-thread arenas, which keep what is
 * freed: each round of stepping then leaves a file's bytes or two more resident per thread.
 * Process-wide; the picture workers call it when they start, and calling it again is harmless.
 */
void mapLargeBlocksApart();

} // namespace orvanta
