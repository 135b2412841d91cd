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

struct LetGoCase {
    const char* name;
    Need letGo;
    /** Whether the next click is granted while the room let go is on its way back. */
    bool nextGrantedAtOnce;
};

class RoomLetGo : public ::testing::TestWithParam<LetGoCase> {};

// A decode let go needs a moment to notice; the next click's must not take memory beside it.
// A decode ahead left a room free, which the step takes at once: on a busy core it may take
// half a second to notice, and no step waits for it.
TEST_P(RoomLetGo, HoldsGrantsUntilItIsBackUnlessItLeftARoomFree)
{
    const LetGoCase& c = GetParam();
    Wishes wishes(3);
    wishes.ask("preview", Need::Now);
    wishes.ask("let go", c.letGo);
    wishes.room("let go").letGo();
    wishes.ask("click", Need::Now);
    const Order before{"preview", "let go"};
    const Order after{"preview", "let go", "click"};
    EXPECT_EQ(wishes.granted(), c.nextGrantedAtOnce ? after : before);

    // Whatever it left free, the room let go stays taken until it is back.
    wishes.ask("next click", Need::Now);
    EXPECT_EQ(wishes.granted(), c.nextGrantedAtOnce ? after : before);
    wishes.drop("let go");
    EXPECT_EQ(wishes.granted(), (Order{"preview", "let go", "click", "next click"}));
}

INSTANTIATE_TEST_SUITE_P(Needs, RoomLetGo,
                         ::testing::Values(LetGoCase{"ClickLetGo", Need::Now, false},
                                           LetGoCase{"AheadLetGo", Need::Ahead, true}),
                         [](const auto& info) { return std::string(info.param.name); });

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
