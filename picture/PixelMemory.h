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
 * Has every thread allocate from glibc's one main arena. By default each thread that allocates
 * gets an arena of its own, and what a thread frees stays there for that thread: the picture
 * workers, which read every file's bytes and decode it, each kept a file's bytes or two
 * resident that the window's thread, reading the same files, could not reuse, and resident
 * memory grew from round to round of quick stepping. With one arena, what one thread frees the
 * next allocation of any thread reuses. Process-wide; the picture workers call it when they
 * start, and calling it again is harmless.
 */
void shareOneMallocArena();

} // namespace orvanta
