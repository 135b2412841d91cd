// The one owner of picture memory: how many pictures it lets the program hold, in which order it
// grants the wishes that wait, and that memory on its way back holds every grant until it is
// back. Then, through real decodes, that a decode which finds no room reads nothing until one
// is given back.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QTest>

#include "picture/DecodeJob.h"
#include "picture/PictureMemory.h"
#include "support/JpegWriter.h"
#include "support/TestFiles.h"

namespace orvanta {
namespace {

using Need = PictureMemory::Need;

/** Wishes made of one owner, and the order in which they were granted. */
class Wishes {
public:
    explicit Wishes(int pictures)
        : memory_(pictures)
    {
    }

    /** Makes a wish named `name`; its room is kept until dropped. */
    void ask(const std::string& name, Need need)
    {
        rooms_[name] = memory_.ask(need, [this, name] { granted_.push_back(name); });
    }
    void drop(const std::string& name) { rooms_.erase(name); }
    PictureMemory::Room& room(const std::string& name) { return *rooms_.at(name); }
    const std::vector<std::string>& granted() const { return granted_; }

private:
    PictureMemory memory_;
    std::vector<std::string> granted_;
    std::map<std::string, std::unique_ptr<PictureMemory::Room>> rooms_;
};

using Order = std::vector<std::string>;

TEST(PictureMemory, GrantsUpToItsCountThenInTheOrderAskedAsRoomsComeBack)
{
    Wishes wishes(3);
    for (const char* name : {"a", "b", "c", "d", "e"})
        wishes.ask(name, Need::Now);
    EXPECT_EQ(wishes.granted(), (Order{"a", "b", "c"}));

    wishes.drop("b");
    EXPECT_EQ(wishes.granted(), (Order{"a", "b", "c", "d"}));
    wishes.drop("e"); // withdrawn before its turn: takes no room
    wishes.drop("a");
    wishes.ask("f", Need::Now);
    EXPECT_EQ(wishes.granted(), (Order{"a", "b", "c", "d", "f"}));
}

// The picture decoded ahead may never be shown; the step the user takes instead must never wait
// for it, so it takes the last room only while that stays free.
TEST(PictureMemory, AheadLeavesTheLastRoomToWhatIsNeededNow)
{
    Wishes wishes(3);
    wishes.ask("preview", Need::Now);
    wishes.ask("window", Need::Now);
    wishes.ask("ahead", Need::Ahead);
    EXPECT_EQ(wishes.granted(), (Order{"preview", "window"}));

    wishes.ask("step", Need::Now);
    EXPECT_EQ(wishes.granted(), (Order{"preview", "window", "step"}));
    wishes.drop("step");
    wishes.drop("window");
    EXPECT_EQ(wishes.granted(), (Order{"preview", "window", "step", "ahead"}));
}

// A step to the very file decoded ahead shows that decode: from then on it is needed now.
TEST(PictureMemory, AheadShownAfterAllTakesTheLastRoom)
{
    Wishes wishes(3);
    wishes.ask("preview", Need::Now);
    wishes.ask("window", Need::Now);
    wishes.ask("ahead", Need::Ahead);
    ASSERT_EQ(wishes.granted().size(), 2u);
    wishes.room("ahead").needNow();
    EXPECT_EQ(wishes.granted(), (Order{"preview", "window", "ahead"}));
}

// A decode let go needs a moment to notice; the next click's must not take memory beside it.
TEST(PictureMemory, RoomOnItsWayBackHoldsEveryGrantUntilItIsBack)
{
    Wishes wishes(3);
    wishes.ask("preview", Need::Now);
    wishes.ask("old click", Need::Now);
    wishes.room("old click").letGo();
    wishes.ask("new click", Need::Now);
    EXPECT_EQ(wishes.granted(), (Order{"preview", "old click"}))
        << "a room was free, but not yet back";
    wishes.drop("old click");
    EXPECT_EQ(wishes.granted(), (Order{"preview", "old click", "new click"}));
}

// The decode ahead, let go on a busy core, may take half a second to notice: the step the user
// takes instead gets the room the decode ahead left free at once, and no more.
TEST(PictureMemory, AheadLetGoHoldsUpNoStep)
{
    Wishes wishes(3);
    wishes.ask("preview", Need::Now);
    wishes.ask("ahead", Need::Ahead);
    wishes.room("ahead").letGo();
    wishes.ask("step", Need::Now);
    EXPECT_EQ(wishes.granted(), (Order{"preview", "ahead", "step"}));

    wishes.ask("next step", Need::Now);
    EXPECT_EQ(wishes.granted(), (Order{"preview", "ahead", "step"}))
        << "the room of the decode ahead is taken until it is back";
    wishes.drop("ahead");
    EXPECT_EQ(wishes.granted(), (Order{"preview", "ahead", "step", "next step"}));
}

// Through the program's decodes: with every room held by pictures, a new decode neither reads
// nor decodes its file until one of them goes, and then it does.
TEST(PictureMemory, DecodeWithoutRoomWaitsUntilAPictureGoes)
{
    const test::ScratchFolder scratch;
    std::vector<std::unique_ptr<DecodeJob>> held;
    for (int n = 0; n < PictureMemory::kPicturesHeld; ++n) {
        held.push_back(std::make_unique<DecodeJob>(
            test::writeJpeg(scratch.file("held-" + std::to_string(n) + ".jpg"), {.width = 32})));
        ASSERT_FALSE(held.back()->result().pixels.isNull());
    }
    const DecodeJob waiting(test::writeJpeg(scratch.file("waiting.jpg"), {.width = 48}));
    // A negative: how long to look is a guess, but a decode of 48 x 48 pixels that could start
    // would finish well within it.
    EXPECT_FALSE(QTest::qWaitFor([&] { return waiting.isFinished(); }, 500))
        << "decoded while every room was held";

    held.pop_back();
    EXPECT_EQ(waiting.result().pixels.width(), 48);
}

} // namespace
} // namespace orvanta
