#include "picture/PixelMemory.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include <malloc.h>
#include <sys/mman.h>

namespace orvanta {

namespace {

// The x86-64 huge page; below it the ordinary allocation is as good.
constexpr std::uint64_t kLargePage = 2u << 20;
// Far above the blocks a window or a report asks for, far below a picture file's.
constexpr int kMappedBlock = 1 << 20;

void freePixels(void* memory)
{
    std::free(memory);
}

} // namespace

QImage imageInLargePages(int width, int height, QImage::Format format)
{
    if (width <= 0 || height <= 0)
        return QImage(width, height, format);
    // The same 32-bit aligned lines as QImage's own.
    const std::uint64_t bitsPerLine =
        static_cast<std::uint64_t>(width) *
        static_cast<std::uint64_t>(QImage::toPixelFormat(format).bitsPerPixel());
    const std::uint64_t bytesPerLine = (bitsPerLine + 31) / 32 * 4;
    const std::uint64_t bytes = bytesPerLine * static_cast<std::uint64_t>(height);
    if (bytes < kLargePage || bytesPerLine > std::numeric_limits<int>::max())
        return QImage(width, height, format);

    const std::uint64_t reserved = (bytes + kLargePage - 1) / kLargePage * kLargePage;
    void* memory = std::aligned_alloc(kLargePage, reserved);
    if (!memory)
        return {};
    // Advice only: without transparent huge pages the memory is ordinary and still works.
    ::madvise(memory, reserved, MADV_HUGEPAGE);
    QImage image(static_cast<uchar*>(memory), width, height, static_cast<qsizetype>(bytesPerLine),
                 format, freePixels, memory);
    if (image.isNull())
        std::free(memory);
    return image;
}

PrefaultedPixels::PrefaultedPixels(const QImage& image)
{
    const auto bytes = static_cast<std::uint64_t>(image.sizeInBytes());
    if (image.isNull() || bytes < kLargePage)
        return;
    const auto first = reinterpret_cast<std::uintptr_t>(image.constBits());
    thread_ = std::thread([this, first, bytes] { faultIn(first, first + bytes); });
}

PrefaultedPixels::~PrefaultedPixels()
{
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
}

void PrefaultedPixels::faultIn(std::uintptr_t first, std::uintptr_t end)
{
    constexpr std::uintptr_t kPage = 4096;
    std::uintptr_t next = first / kPage * kPage;
    while (next < end && !stopping_) {
        // A huge page at a time, so that a decode let go stops taking memory soon.
        const std::uintptr_t to =
            std::min<std::uintptr_t>(end, (next / kLargePage + 1) * kLargePage);
        // Where the kernel is too old to know the advice, the writer faults as it always did.
        if (::madvise(reinterpret_cast<void*>(next), to - next, MADV_POPULATE_WRITE) != 0)
            return;
        next = to;
    }
}

void mapLargeBlocksApart()
{
    // Setting the limit also stops glibc from moving it.
    ::mallopt(M_MMAP_THRESHOLD, kMappedBlock);
}

} // namespace orvanta
