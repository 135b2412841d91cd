#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <ostream>
#include <thread>
#include <vector>

#include <sys/mman.h>

#include <gtest/gtest.h>

#include <QImage>

#include "picture/PixelMemory.h"
#include "platform/PageMemory.h"

namespace orvanta {
namespace {

struct ImageCase {
    int width;
    int height;
    QImage::Format format;
    bool inLargePages; // big enough for its own huge-page aligned memory
};

std::ostream& operator<<(std::ostream& out, const ImageCase& c)
{
    return out << c.width << " x " << c.height << " format " << int(c.format);
}

class PixelMemoryTest : public ::testing::TestWithParam<ImageCase> {};

// Decoding writes rows through scanLine() at QImage's own line length, so the image must lay
// its lines out exactly as QImage(width, height, format) would, and be writable in place.
TEST_P(PixelMemoryTest, IsLaidOutAsQImagesOwnAndWritable)
{
    const ImageCase c = GetParam();
    QImage image = imageInLargePages(c.width, c.height, c.format);
    const QImage reference(c.width, c.height, c.format);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), reference.size());
    EXPECT_EQ(image.format(), reference.format());
    EXPECT_EQ(image.bytesPerLine(), reference.bytesPerLine());

    const uchar* before = image.constBits();
    image.fill(Qt::white);
    image.setPixelColor(c.width - 1, c.height - 1, Qt::black);
    EXPECT_EQ(image.constBits(), before) << "writing must not move the pixels to a copy";
    EXPECT_EQ(image.pixelColor(c.width - 1, c.height - 1), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));

    const bool aligned = reinterpret_cast<std::uintptr_t>(before) % (2u << 20) == 0;
    EXPECT_EQ(aligned, c.inLargePages);
}

TEST_P(PixelMemoryTest, CopiesDetachFromTheSharedPixels)
{
    const ImageCase c = GetParam();
    QImage image = imageInLargePages(c.width, c.height, c.format);
    image.fill(Qt::white);
    {
        QImage copy = image;
        copy.setPixelColor(0, 0, Qt::black);
        EXPECT_EQ(copy.pixelColor(0, 0), QColor(Qt::black));
    }
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
}

INSTANTIATE_TEST_SUITE_P(Sizes, PixelMemoryTest,
                         ::testing::Values(ImageCase{64, 48, QImage::Format_RGB888, false},
                                           ImageCase{1001, 7, QImage::Format_Grayscale8, false},
                                           ImageCase{1201, 700, QImage::Format_RGB888, true},
                                           ImageCase{2047, 1025, QImage::Format_Grayscale8, true},
                                           ImageCase{6000, 4000, QImage::Format_RGB888, true}));

TEST(PixelMemorySizes, AreRefusedAsQImageRefusesThem)
{
    for (const auto& [width, height] : {std::pair{0, 10}, {10, 0}, {-1, 5}, {1 << 30, 1}}) {
        const QImage image = imageInLargePages(width, height, QImage::Format_RGB888);
        EXPECT_EQ(image.isNull(), QImage(width, height, QImage::Format_RGB888).isNull())
            << width << " x " << height;
        EXPECT_TRUE(image.isNull()) << width << " x " << height;
    }
}

// Pages of the image that the kernel holds in memory now.
std::size_t residentBytes(const QImage& image)
{
    const auto first = reinterpret_cast<std::uintptr_t>(image.constBits()) / 4096 * 4096;
    const auto end = reinterpret_cast<std::uintptr_t>(image.constBits()) +
                     static_cast<std::uintptr_t>(image.sizeInBytes());
    std::vector<unsigned char> pages((end - first + 4095) / 4096);
    if (::mincore(reinterpret_cast<void*>(first), end - first, pages.data()) != 0)
        return 0;
    return static_cast<std::size_t>(
               std::count_if(pages.begin(), pages.end(), [](unsigned char p) { return p & 1; })) *
           4096;
}

bool kernelCanPrefault()
{
    void* page = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    const bool can = page != MAP_FAILED && ::madvise(page, 4096, MADV_POPULATE_WRITE) == 0;
    if (page != MAP_FAILED)
        ::munmap(page, 4096);
    return can;
}

// Faulting in beside the writer must fault in all of the image without touching what the
// writer has written meanwhile.
TEST(PrefaultedPixels, FaultsInTheWholeImageAndKeepsWhatIsWritten)
{
    if (!kernelCanPrefault())
        GTEST_SKIP() << "the kernel cannot prefault; the writer faults as it writes";
    QImage image = imageInLargePages(6000, 4000, QImage::Format_RGB888);
    ASSERT_FALSE(image.isNull());
    const std::size_t line = static_cast<std::size_t>(image.bytesPerLine());
    const auto whole = static_cast<std::size_t>(image.sizeInBytes());
    constexpr int kWrittenRows = 1000;
    {
        const PrefaultedPixels prefaulted(image);
        for (int y = 0; y < kWrittenRows; ++y)
            std::memset(image.scanLine(y), y % 251, line);
        // Bounded, whatever happens.
        for (int wait = 0; wait < 500 && residentBytes(image) < whole; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_GE(residentBytes(image), whole) << "part of the image was left to the writer";
    }
    for (int y = 0; y < kWrittenRows; y += 97)
        EXPECT_EQ(image.constScanLine(y)[line - 1], y % 251) << "row " << y;
}

// A decode let go stops at its next row; the memory of the rows it will never write must not
// go on being taken after that.
TEST(PrefaultedPixels, StopsWhenItsOwnerIsDone)
{
    QImage image = imageInLargePages(12000, 8000, QImage::Format_RGB888);
    ASSERT_FALSE(image.isNull());
    {
        const PrefaultedPixels prefaulted(image);
    }
    EXPECT_LT(residentBytes(image), static_cast<std::size_t>(image.sizeInBytes()) / 4)
        << "the image was faulted in after its owner was done";
}

// glibc's own limit for a block of its own mapping climbs to the largest block freed so far;
// past that, blocks of a picture file's size come from arenas that keep them once freed. With
// the limit fixed, such a block is mapped apart however large a block was freed before.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
TEST(LargeBlocks, AreMappedApartAfterALargerOneWasFreed)
{
    GTEST_SKIP() << "the sanitizer's allocator takes the place of glibc's";
}
#else
// The compiler may drop a block nobody uses; it cannot see through this.
void* used(void* memory)
{
    asm volatile("" : : "r"(memory) : "memory");
    return memory;
}

TEST(LargeBlocks, AreMappedApartAfterALargerOneWasFreed)
{
    pageMemory::mapLargeBlocksApart();
    for (const size_t freedFirst : {size_t{24} << 20, size_t{6} << 20}) {
        std::free(used(std::malloc(freedFirst)));
        for (const size_t block : {size_t{1} << 20, size_t{7} << 20, size_t{5} << 20}) {
            const size_t mappedBefore = ::mallinfo2().hblkhd;
            void* memory = used(std::malloc(block));
            ASSERT_NE(memory, nullptr);
            const size_t mappedWhileHeld = ::mallinfo2().hblkhd;
            std::free(memory);
            EXPECT_GE(mappedWhileHeld, mappedBefore + block)
                << block << " bytes after freeing " << freedFirst;
        }
    }
}
#endif

} // namespace
} // namespace orvanta
