// A decode ahead may be of a file the user never opens: it runs only where no other thread
// wants a core and gives up past its time, and one that is to be shown after all is decoded at
// normal priority, however far it had come.

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "picture/DecodeJob.h"
#include "support/JpegWriter.h"
#include "support/TestFiles.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using Need = PictureMemory::Need;

/** The rooms taken by others while the job asks for its own: an ahead job waits when two are. */
std::vector<std::unique_ptr<PictureMemory::Room>> takeRooms(int count)
{
    std::vector<std::unique_ptr<PictureMemory::Room>> rooms;
    for (int i = 0; i < count; ++i)
        rooms.push_back(pictureMemory().ask(Need::Now, [] {}));
    return rooms;
}

struct PriorityRow {
    std::string name;
    Need need;
    /** Taken before the job is made, and given back once it has been promoted (if it is). */
    int roomsTaken;
    bool promoted;
    ThreadPriority decodedAt;
};

std::ostream& operator<<(std::ostream& out, const PriorityRow& row)
{
    return out << row.name;
}

class AheadPriorityTest : public ::testing::TestWithParam<PriorityRow> {};

TEST_P(AheadPriorityTest, DecodesAtThePriorityOfItsNeed)
{
    const PriorityRow& row = GetParam();
    const test::ScratchFolder scratch;
    const std::string path =
        test::writeJpeg(scratch.file("p.jpg"), {.width = 4000, .height = 3000});
    auto rooms = takeRooms(row.roomsTaken);
    DecodeJob job(path, row.need);
    if (row.promoted)
        EXPECT_TRUE(job.needNow());
    rooms.clear();

    const Decoded& decoded = job.result();
    EXPECT_FALSE(decoded.failure) << *decoded.failure;
    EXPECT_EQ(decoded.pixels.size(), QSize(4000, 3000));
    EXPECT_EQ(job.decodedAt(), row.decodedAt);
    finishPictureWork();
}

INSTANTIATE_TEST_SUITE_P(
    Needs, AheadPriorityTest,
    ::testing::Values(
        PriorityRow{"Now", Need::Now, 0, false, ThreadPriority::Normal},
        PriorityRow{"Ahead", Need::Ahead, 0, false, ThreadPriority::Lowest},
        // Promoted while it waits for its room: never decoded ahead at all.
        PriorityRow{"PromotedBeforeItsRoom", Need::Ahead, 2, true, ThreadPriority::Normal},
        // Promoted wherever it has come by then: reading, or decoding at the lowest priority.
        PriorityRow{"PromotedAtOnce", Need::Ahead, 0, true, ThreadPriority::Normal}),
    [](const auto& info) { return info.param.name; });

// Threads made from now on are as a user's: without CAP_SYS_NICE and with RLIMIT_NICE at 0,
// such a thread may lower its priority but never raise it again.
void becomeUnprivileged()
{
    const rlimit noRaising{0, 0};
    ASSERT_EQ(::setrlimit(RLIMIT_NICE, &noRaising), 0);
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    ASSERT_EQ(::syscall(SYS_capget, &header, data), 0);
    for (__user_cap_data_struct& set : data) {
        const unsigned bit = CAP_SYS_NICE % 32;
        if (&set == &data[CAP_SYS_NICE / 32]) {
            set.effective &= ~(1u << bit);
            set.permitted &= ~(1u << bit);
            set.inheritable &= ~(1u << bit);
        }
    }
    ASSERT_EQ(::syscall(SYS_capset, &header, data), 0);
    bool raisedAgain = true;
    std::thread([&] {
        raisedAgain =
            setOwnPriority(ThreadPriority::Lowest) && setOwnPriority(ThreadPriority::Normal);
    }).join();
    ASSERT_FALSE(raisedAgain) << "a thread could raise its priority again";
}

class WorkerPriorityTest : public ::testing::TestWithParam<bool> {};

// After a job at the lowest priority the workers serve the next at normal priority, also where
// the system would keep a thread low that had once been.
TEST_P(WorkerPriorityTest, NextJobRunsAtNormalPriority)
{
    if (GetParam())
        becomeUnprivileged();
    const test::ScratchFolder scratch;
    const std::string path = test::writeJpeg(scratch.file("p.jpg"));
    for (int i = 0; i < 6; ++i) {
        const DecodeJob ahead(path, Need::Ahead);
        EXPECT_EQ(ahead.decodedAt(), ThreadPriority::Lowest);
    }
    for (int i = 0; i < 6; ++i) {
        const DecodeJob now(path);
        EXPECT_EQ(now.decodedAt(), ThreadPriority::Normal) << "job " << i;
    }
    finishPictureWork();
}

INSTANTIATE_TEST_SUITE_P(AsRunAndUnprivileged, WorkerPriorityTest, ::testing::Bool());

TEST(AheadPriority, GivesUpPastItsTimeAndIsDecodedAnewWhenNeeded)
{
    const test::ScratchFolder scratch;
    const std::string path = scratch.file("refinements.jpg");
    test::writeFile(path, test::refinementScans(2048, 2048, 300));

    DecodeJob ahead(path, Need::Ahead, 1ns);
    const Decoded& gaveUp = ahead.result();
    EXPECT_EQ(gaveUp.extent, Extent::GivenUp);
    EXPECT_EQ(gaveUp.failure, "JPEG decoding given up");
    EXPECT_TRUE(gaveUp.pixels.isNull());
    EXPECT_LT(gaveUp.work.blocks, gaveUp.work.budget);
    EXPECT_FALSE(ahead.needNow()) << "a job that gave up cannot show its file";

    // Promoted before its room is granted, the same time bound no longer holds.
    auto rooms = takeRooms(2);
    DecodeJob promoted(path, Need::Ahead, 1ns);
    EXPECT_TRUE(promoted.needNow());
    rooms.clear();
    EXPECT_EQ(promoted.result().extent, Extent::UpToWorkBudget);
    EXPECT_EQ(promoted.result().pixels.size(), QSize(2048, 2048));
    finishPictureWork();
}

} // namespace
} // namespace orvanta
