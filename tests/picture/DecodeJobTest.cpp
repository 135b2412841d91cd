// Reading and decoding off the window's thread: what the worker makes of a file, and that
// letting a job go stops its worker and gives its memory back before the next takes any.

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QTest>

#include "picture/DecodeJob.h"
#include "platform/RegularFile.h"
#include "support/Colours.h"
#include "support/JpegEdits.h"
#include "support/JpegWriter.h"
#include "support/ResidentMemory.h"
#include "support/TestFiles.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;

TEST(DecodeJob, ReadsTheFileAndDecodesIt)
{
    const test::ScratchFolder scratch;
    const std::string path =
        test::writeJpeg(scratch.file("p.jpg"), {.width = 40, .height = 30, .colour = Qt::blue});
    const DecodeJob job(path);
    const Decoded& decoded = job.result();
    EXPECT_TRUE(job.isFinished());
    const DecodeJob::Read read = job.awaitRead();
    ASSERT_NE(read.bytes, nullptr);
    EXPECT_EQ(*read.bytes, regularFileBytes(path));
    EXPECT_FALSE(decoded.failure);
    EXPECT_EQ(decoded.pixels.size(), QSize(40, 30));
    EXPECT_LE(test::colourDistance(decoded.pixels.pixel(20, 15), Qt::blue), 4);
}

enum class Unreadable { Missing, Folder, Pipe };

std::ostream& operator<<(std::ostream& out, Unreadable kind)
{
    return out << static_cast<int>(kind);
}

class UnreadableFileTest : public ::testing::TestWithParam<Unreadable> {};

// Such a file is reported when the window loads it; the worker neither blocks nor decodes.
TEST_P(UnreadableFileTest, GivesNoBytesAndNoPicture)
{
    const test::ScratchFolder scratch;
    const std::string path = scratch.file("x.jpg");
    if (GetParam() == Unreadable::Folder)
        ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    if (GetParam() == Unreadable::Pipe)
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const DecodeJob job(path);
    EXPECT_TRUE(job.result().pixels.isNull());
    EXPECT_EQ(job.awaitRead().bytes, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnreadableFileTest,
                         ::testing::Values(Unreadable::Missing, Unreadable::Folder,
                                           Unreadable::Pipe));

TEST(DecodeJpeg, CancelledDecodeStopsWithoutAPicture)
{
    const std::atomic<bool> cancelled{true};
    const Decoded decoded =
        decodeJpeg(test::jpegBytes({.width = 64, .height = 64}), {.cancelled = &cancelled});
    EXPECT_TRUE(decoded.pixels.isNull());
    EXPECT_EQ(decoded.failure, "JPEG decoding cancelled");
    EXPECT_EQ(decoded.extent, Extent::Cancelled);
}

// A decode let go half-way leaves nothing: its rows are of no use to anyone, and copying them
// would hold the picture twice just as the user moves on. Where the flag is set depends on the
// machine's speed, so several moments are tried; each must end with the whole picture or with
// none of it.
TEST(DecodeJpeg, CancelledPartWayKeepsNoRows)
{
    const PictureBytes bytes = test::jpegBytes({.width = 4000, .height = 3000});
    int cancelledRuns = 0;
    for (const int delayMs : {0, 1, 3, 10, 30}) {
        std::atomic<bool> cancelled{false};
        std::future<Decoded> decoding = std::async(
            std::launch::async, [&] { return decodeJpeg(bytes, {.cancelled = &cancelled}); });
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        cancelled = true;
        ASSERT_EQ(decoding.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        const Decoded decoded = decoding.get();
        if (decoded.failure) {
            ++cancelledRuns;
            EXPECT_EQ(*decoded.failure, "JPEG decoding cancelled") << delayMs << " ms";
            EXPECT_TRUE(decoded.pixels.isNull()) << "rows kept after " << delayMs << " ms";
        } else {
            EXPECT_EQ(decoded.pixels.size(), QSize(4000, 3000)) << delayMs << " ms";
        }
    }
    EXPECT_GT(cancelledRuns, 0) << "no decode was cancelled at all";
}

// A small file claiming 32768 x 32767 pixels takes over a second to decode even reduced; the
// program may end, or the user go elsewhere, meanwhile. Run under the sanitizers, this shows
// that the worker ends and nothing is left behind.
TEST(DecodeJob, LetGoWhileDecodingStopsItsWorker)
{
    const test::ScratchFolder scratch;
    const std::string path = scratch.file("claims-huge.jpg");
    test::writeFile(path, test::withFrameSize(test::jpegBytes(), 32768, 32767));
    {
        const DecodeJob job(path);
        ASSERT_NE(job.awaitRead().bytes, nullptr);
    }
    finishPictureWork();
}

// A user hurrying through a folder lets a decode go with each click. The next click's decode
// reads its file only once the one let go has given its memory back, at its next row; reading
// at once would hold both for that moment.
TEST(DecodeJob, NextDecodeWaitsUntilOneLetGoHasGivenItsMemoryBack)
{
    const test::ScratchFolder scratch;
    const std::string huge = scratch.file("claims-huge.jpg");
    test::writeFile(huge, test::withFrameSize(test::jpegBytes(), 32768, 32767));
    const std::string small = test::writeJpeg(scratch.file("small.jpg"), {.width = 40});
    const long before = test::residentBytes();
    constexpr long kHeld = 24L << 20;

    auto letGo = std::make_unique<DecodeJob>(huge);
    ASSERT_TRUE(QTest::qWaitFor([&] { return test::residentBytes() - before > kHeld; }, 10000))
        << "the decode never took its memory";
    letGo.reset();
    const DecodeJob next(small);
    const SharedBytes nextBytes = next.awaitRead().bytes;
    const long heldWhenRead = test::residentBytes() - before;

    ASSERT_NE(nextBytes, nullptr);
    EXPECT_FALSE(next.result().failure);
    if (test::kResidentMemoryIsTheProgramsOwn)
        EXPECT_LT(heldWhenRead, kHeld) << "read while the decode let go still held its memory";
    finishPictureWork();
}

} // namespace
} // namespace orvanta
