// The one total of the coefficients that multi-scan decodes hold while they run: in which order
// it grants the wishes that wait, and that a wish needed now asks the decodes ahead to stop. Then,
// through real decodes, that a progressive decode waits for its coefficients and one let go
// while it waits gives its picture's room back.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QTest>

#include "picture/CoefficientMemory.h"
#include "picture/DecodeJob.h"
#include "support/JpegWriter.h"
#include "support/TestFiles.h"

namespace orvanta {
namespace {

using Need = PictureMemory::Need;
using Order = std::vector<std::string>;

/** Wishes made of one total, the order they were granted in and the holders asked to yield. */
class Shares {
public:
    explicit Shares(std::uint64_t total)
        : memory_(total)
    {
    }

    void ask(const std::string& name, std::uint64_t bytes, Need need)
    {
        shares_[name] = memory_.ask(
            bytes, need, [this, name] { granted_.push_back(name); },
            [this, name] { yielded_.push_back(name); });
    }
    void drop(const std::string& name) { shares_.erase(name); }
    CoefficientMemory::Share& share(const std::string& name) { return *shares_.at(name); }
    const Order& granted() const { return granted_; }
    const Order& yielded() const { return yielded_; }

private:
    CoefficientMemory memory_;
    Order granted_;
    Order yielded_;
    std::map<std::string, std::unique_ptr<CoefficientMemory::Share>> shares_;
};

TEST(CoefficientMemory, GrantsWhatFitsThenInTheOrderAskedAsSharesComeBack)
{
    Shares shares(10);
    shares.ask("a", 6, Need::Now);
    shares.ask("b", 6, Need::Now);
    shares.ask("c", 2, Need::Now); // would fit, but never passes b
    shares.ask("d", 1, Need::Now);
    EXPECT_EQ(shares.granted(), (Order{"a"}));

    shares.drop("d"); // withdrawn before its turn: takes nothing
    shares.drop("a");
    EXPECT_EQ(shares.granted(), (Order{"a", "b", "c"}));
    shares.ask("e", 3, Need::Now);
    EXPECT_EQ(shares.granted(), (Order{"a", "b", "c"}));
    shares.drop("c");
    EXPECT_EQ(shares.granted(), (Order{"a", "b", "c", "e"}));
    EXPECT_TRUE(shares.yielded().empty()) << "no decode ahead was in the way";
}

TEST(CoefficientMemory, NeededNowAsksTheDecodesAheadInItsWayToStopOnce)
{
    Shares shares(10);
    shares.ask("ahead", 6, Need::Ahead);
    shares.ask("small now", 4, Need::Now);
    shares.ask("second ahead", 6, Need::Ahead);
    EXPECT_EQ(shares.granted(), (Order{"ahead", "small now"}));
    EXPECT_TRUE(shares.yielded().empty()) << "a wish ahead asks nobody to stop";

    shares.ask("step", 6, Need::Now);
    shares.ask("click", 6, Need::Now);
    EXPECT_EQ(shares.yielded(), (Order{"ahead"})) << "only decodes ahead stop, and once";

    shares.drop("ahead");
    EXPECT_EQ(shares.granted(), (Order{"ahead", "small now", "step"}))
        << "the wish ahead made earlier does not pass the step";
    shares.drop("step");
    shares.drop("small now");
    EXPECT_EQ(shares.granted(), (Order{"ahead", "small now", "step", "click"}));
    shares.drop("click");
    EXPECT_EQ(shares.granted(), (Order{"ahead", "small now", "step", "click", "second ahead"}));
}

TEST(CoefficientMemory, AheadShownAfterAllWaitsAsNeededNow)
{
    Shares shares(10);
    shares.ask("shown", 8, Need::Now);
    shares.ask("ahead", 8, Need::Ahead);
    shares.ask("step", 8, Need::Now);
    shares.share("ahead").needNow();
    shares.drop("shown");
    EXPECT_EQ(shares.granted(), (Order{"shown", "ahead"}))
        << "needed now after all, it keeps its place in the order asked";
    shares.drop("ahead");
    EXPECT_EQ(shares.granted(), (Order{"shown", "ahead", "step"}));

    shares.ask("held ahead", 2, Need::Ahead);
    shares.share("held ahead").needNow();
    shares.ask("late step", 2, Need::Now);
    EXPECT_TRUE(shares.yielded().empty()) << "a decode ahead shown after all is not stopped";
}

std::vector<unsigned char> progressivePicture()
{
    return test::jpegBytes({.width = 64, .height = 48, .progressive = true});
}

/** Holds the whole of coefficientMemory() as a decode ahead would, and sees it asked to stop. */
class AllCoefficientsHeld : public ::testing::Test {
protected:
    void SetUp() override { holdAll(); }

    void holdAll()
    {
        held.reset();
        askedToStop = false;
        held = coefficientMemory().ask(kDecodeMemory, Need::Ahead, [] {},
                                       [this] { askedToStop = true; });
    }

    std::atomic<bool> askedToStop{false};
    std::unique_ptr<CoefficientMemory::Share> held;
};

TEST_F(AllCoefficientsHeld, ProgressiveDecodeWaitsForThemAndAsksTheDecodeAheadToStop)
{
    const test::ScratchFolder scratch;
    const std::string file = scratch.file("progressive.jpg");
    test::writeFile(file, progressivePicture());
    const DecodeJob job(file);

    ASSERT_TRUE(QTest::qWaitFor([&] { return askedToStop.load(); }, 20000))
        << "the decode needed now never asked for the coefficients";
    EXPECT_FALSE(job.isFinished()) << "decoded without its coefficients";
    held.reset();
    EXPECT_EQ(job.result().pixels.size(), QSize(64, 48));
}

TEST_F(AllCoefficientsHeld, DecodeLetGoWhileItWaitsGivesItsRoomBack)
{
    const test::ScratchFolder scratch;
    // Had a job let go kept its room, the fourth could never ask for its coefficients.
    for (int n = 0; n < 2 * PictureMemory::kPicturesHeld; ++n) {
        holdAll();
        const std::string file = scratch.file("progressive-" + std::to_string(n) + ".jpg");
        test::writeFile(file, progressivePicture());
        const DecodeJob letGo(file);
        ASSERT_TRUE(QTest::qWaitFor([&] { return askedToStop.load(); }, 20000)) << n;
    }
    held.reset();
    std::vector<std::unique_ptr<DecodeJob>> shown;
    for (int n = 0; n < PictureMemory::kPicturesHeld; ++n) {
        shown.push_back(std::make_unique<DecodeJob>(
            test::writeJpeg(scratch.file("shown-" + std::to_string(n) + ".jpg"), {.width = 32})));
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown.back()->isFinished(); }, 20000)) << n;
        EXPECT_EQ(shown.back()->result().pixels.width(), 32) << n;
    }
}

} // namespace
} // namespace orvanta
