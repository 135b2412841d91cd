#include "picture/PixelMemory.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "platform/PageMemory.h"

namespace orvanta {

namespace {

// How much the faulting thread takes at a time where the kernel has no huge pages.
constexpr std::uint64_t kFaultStepWithoutHugePages = 2u << 20;

void freePixels(void* memory)
{
    std::free(memory);
}

} // namespace

QImage imageInLargePages(int width, int height, QImage::Format format)
{
    // Below a huge page, or without any, the ordinary allocation is as good.
    const std::uint64_t hugePage = pageMemory::hugePageSize();
    if (width <= 0 || height <= 0 || hugePage == 0)
        return QImage(width, height, format);
    // The same 32-bit aligned lines as QImage's own.
    const std::uint64_t bitsPerLine =
        static_cast<std::uint64_t>(width) *
        static_cast<std::uint64_t>(QImage::toPixelFormat(format).bitsPerPixel());
    const std::uint64_t bytesPerLine = (bitsPerLine + 31) / 32 * 4;
    const std::uint64_t bytes = bytesPerLine * static_cast<std::uint64_t>(height);
    if (bytes < hugePage || bytesPerLine > std::numeric_limits<int>::max())
        return QImage(width, height, format);

    const std::uint64_t reserved = (bytes + hugePage - 1) / hugePage * hugePage;
    void* memory = std::aligned_alloc(hugePage, reserved);
    if (!memory)
        return {};
    pageMemory::adviseHugePages(memory, reserved);
    QImage image(static_cast<uchar*>(memory), width, height, static_cast<qsizetype>(bytesPerLine),
                 format, freePixels, memory);
    if (image.isNull())
        std::free(memory);
    return image;
}

PrefaultedPixels::PrefaultedPixels(const QImage& image)
{
    const std::uint64_t step =
        std::max<std::uint64_t>(pageMemory::hugePageSize(), kFaultStepWithoutHugePages);
    const auto bytes = static_cast<std::uint64_t>(image.sizeInBytes());
    if (image.isNull() || bytes < step)
        return;
    const auto first = reinterpret_cast<std::uintptr_t>(image.constBits());
    thread_ = std::thread([this, first, bytes, step] { faultIn(first, first + bytes, step); });
}

PrefaultedPixels::~PrefaultedPixels()
{
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
}

void PrefaultedPixels::faultIn(std::uintptr_t first, std::uintptr_t end, std::uintptr_t step)
{
    std::uintptr_t next = first;
    while (next < end && !stopping_) {
        // A step at a time, so that a decode let go stops taking memory soon.
        const std::uintptr_t to = std::min<std::uintptr_t>(end, (next / step + 1) * step);
        // Where the kernel is too old for it, the writer faults as it always did.
        if (!pageMemory::faultIn(reinterpret_cast<void*>(next), to - next))
            return;
        next = to;
    }
}

} // namespace orvanta
