#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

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
 * Faults in the memory of a fresh image on a thread of its own, from the top, a huge page at a
 * time and as fast as the kernel gives it, while its owner writes the rows. The kernel's zeroing
 * of fresh pages, and any wait for a huge page, then fall on another core when one is idle, and
 * the writer finds its rows' memory there already: a decode of a large picture comes down to the
 * decoding. Done in one go at the start it disturbs the writer least; paced a little ahead of
 * the writer, it slowed a 48 MP decode by a tenth. Pages the writer has written are left as they
 * are. The image must outlive this object; the destructor stops the thread at its next huge page
 * and waits for it. Does nothing for an image under a huge page, or where the kernel cannot
 * prefault.
 */
class PrefaultedPixels {
public:
    explicit PrefaultedPixels(const QImage& image);
    ~PrefaultedPixels();
    PrefaultedPixels(const PrefaultedPixels&) = delete;
    PrefaultedPixels& operator=(const PrefaultedPixels&) = delete;

private:
    void faultIn(std::uintptr_t first, std::uintptr_t end, std::uintptr_t step);

    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

} // namespace orvanta
