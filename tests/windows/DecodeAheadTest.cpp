// Pictures are decoded beside the report's wait and one step ahead; what the user sees stays
// what the file holds when its report is shown.

#include <memory>

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>

#include "picture/DecodeJob.h"
#include "picture/JpegPicture.h"
#include "platform/RegularFile.h"
#include "support/Colours.h"
#include "support/PictureWait.h"
#include "support/WindowFixture.h"
#include "ui/ArrowButton.h"
#include "ui/TImage.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;

const QColor red(210, 30, 30);
const QColor green(30, 190, 40);
const QColor blue(30, 40, 210);
const QColor magenta(200, 40, 200);

QColor colourOf(const Path& file)
{
    switch (file.back() == 'g' ? file[file.size() - 5] : 0) {
    case 'a':
        return red;
    case 'b':
        return green;
    default:
        return blue;
    }
}

bool near(const QColor& a, const QColor& b)
{
    return test::colourDistance(a, b) <= 8;
}

/** Three one-colour files, opened on the first as the folder lists them. */
class DecodeAhead : public test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        useEchoingJhead();
        test::writeJpeg(photos.file("a.jpg"), {.colour = red});
        test::writeJpeg(photos.file("b.jpg"), {.colour = green});
        test::writeJpeg(photos.file("c.jpg"), {.colour = blue});
        form1.openChosen(photos.file("a.jpg"));
        ASSERT_TRUE(FileList.has_value());
        ASSERT_EQ(FileList->size(), 3u);
        listed = *FileList;
        form1.openChosen(listed[0]);
        ASSERT_EQ(FileIndex, 0);
    }

    QColor previewColour() { return test::grabDecoded(*form1.Image1).pixelColor(5, 5); }

    static bool finished(const std::shared_ptr<DecodeJob>& job)
    {
        return QTest::qWaitFor([&] { return job->isFinished(); }, 10000);
    }

    const std::shared_ptr<DecodeJob>& previewDecode() const
    {
        return form1.Image1->picture()->decoding();
    }

    FileNames listed;
};

TEST_F(DecodeAhead, FollowsTheDirectionOfTravel)
{
    EXPECT_EQ(form1.fileDecodedAhead(), listed[1]) << "an Open looks forward";
    form1.Bfrw->click();
    EXPECT_EQ(form1.fileDecodedAhead(), listed[2]);
    form1.Bfrw->click();
    EXPECT_EQ(FileIndex, 2);
    EXPECT_EQ(form1.fileDecodedAhead(), Path()) << "nothing lies beyond the last file";
    EXPECT_EQ(form1.pictureDecodedAhead(), nullptr);
    form1.Bback->click();
    EXPECT_EQ(form1.fileDecodedAhead(), listed[0]) << "Back looks back";
}

TEST_F(DecodeAhead, StepShowsThePictureDecodedAhead)
{
    const std::shared_ptr<DecodeJob> ahead = form1.pictureDecodedAhead();
    ASSERT_NE(ahead, nullptr);
    ASSERT_TRUE(finished(ahead));
    form1.Bfrw->click();
    EXPECT_EQ(previewDecode(), ahead) << "decoded a second time";
    EXPECT_TRUE(near(previewColour(), colourOf(listed[1])));
}

TEST_F(DecodeAhead, FileChangedAfterItsDecodeShowsItsNewBytes)
{
    const std::shared_ptr<DecodeJob> ahead = form1.pictureDecodedAhead();
    ASSERT_TRUE(finished(ahead));
    test::writeJpeg(listed[1], {.colour = magenta});
    form1.Bfrw->click();
    EXPECT_NE(previewDecode(), ahead);
    EXPECT_TRUE(near(previewColour(), magenta));
}

TEST_F(DecodeAhead, FailedDecodeAheadIsToldOnlyOnceItsFileIsShown)
{
    test::writeFile(listed[1], std::string()); // loads as 0 x 0, fails when decoded
    form1.openChosen(listed[0]);
    ASSERT_TRUE(finished(form1.pictureDecodedAhead()));
    EXPECT_TRUE(form1.pictureDecodedAhead()->result().failure.has_value());
    previewColour();
    QApplication::processEvents();
    EXPECT_TRUE(reports.texts.isEmpty());

    form1.Bfrw->click();
    test::grabDecoded(*form1.Image1);
    QApplication::processEvents();
    ASSERT_EQ(reports.texts.size(), 1);
    EXPECT_TRUE(reports.texts[0].startsWith(QStringLiteral("JPEG error #")));
}

TEST_F(DecodeAhead, GoingElsewhereLetsTheDecodeAheadGo)
{
    const std::weak_ptr<DecodeJob> ahead = form1.pictureDecodedAhead();
    ASSERT_FALSE(ahead.expired());
    form1.openChosen(listed[2]); // the user goes to another file than the one decoded ahead
    EXPECT_TRUE(ahead.expired()) << "still held, so still decoding or taking memory";
    EXPECT_EQ(form1.fileDecodedAhead(), Path());
}

TEST_F(DecodeAhead, SupersededCallNeverShowsItsPicture)
{
    useFakeJhead("if-arg slow sleep 500\nprint report for $1\\n");
    form1.setReportWait({50ms, 50});
    const std::string slow = test::writeJpeg(photos.file("slow.jpg"), {.colour = magenta});
    const std::string fast = listed[2];
    const PictureBytes slowBytes = regularFileBytes(slow);
    bool slowEverInPreview = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const auto& picture = form1.Image1->picture();
        if (picture && *picture->bytes() == slowBytes)
            slowEverInPreview = true;
    });
    QTimer::singleShot(120, [&] { showFile(fast); });
    watch.start(5);
    showFile(slow);
    watch.stop();

    EXPECT_EQ(form1.currentFile(), fast);
    EXPECT_FALSE(slowEverInPreview);
    EXPECT_TRUE(near(previewColour(), colourOf(fast)));
}

// A click during the report's wait gives the older call up. Its decode goes before the new
// call's starts: a user hurrying through a folder would otherwise hold both pictures.
TEST_F(DecodeAhead, TakenOverCallLetsItsDecodeGoBeforeTheNextStarts)
{
    const Path next = listed[1];
    useFakeJhead("if-arg " + next.substr(next.rfind('/') + 1) + " sleep 500\nprint report\n");
    const std::weak_ptr<DecodeJob> decodeOfB = form1.pictureDecodedAhead();
    ASSERT_EQ(form1.fileDecodedAhead(), listed[1]);
    bool expiredAtOnce = false;
    QTimer::singleShot(100, [&] {
        form1.Bback->click(); // returns at once: the wait for b's report takes it over
        expiredAtOnce = decodeOfB.expired();
    });
    form1.Bfrw->click();

    EXPECT_TRUE(expiredAtOnce) << "the decode outlived the call that gave it up";
    EXPECT_EQ(form1.currentFile(), listed[0]);
    EXPECT_TRUE(near(previewColour(), colourOf(listed[0])));
}

// The picture window keeps its picture until the preview is double-clicked again. Decoding the
// next picture meanwhile would hold three; it waits until the window lets the older one go.
class PictureWindowOnAnOlderPicture : public DecodeAhead,
                                      public ::testing::WithParamInterface<bool> {};

TEST_P(PictureWindowOnAnOlderPicture, HoldsTheDecodeAheadBackUntilItLetsGo)
{
    const bool byClosing = GetParam();
    form1.Image1Click(form1.Image1);
    ASSERT_TRUE(form2.isVisible());
    form1.Bfrw->click();
    ASSERT_EQ(form1.currentFile(), listed[1]);
    ASSERT_EQ(form1.fileDecodedAhead(), listed[2]);
    const std::shared_ptr<DecodeJob> ahead = form1.pictureDecodedAhead();
    // A negative: a small picture that could be decoded would be within this time.
    EXPECT_FALSE(QTest::qWaitFor([&] { return ahead->isFinished(); }, 500))
        << "decoded while the window is on the first picture";

    if (byClosing) {
        form2.close();
        EXPECT_EQ(form2.Image1->picture(), nullptr) << "a closed window holds its picture";
    } else {
        form1.Image1Click(form1.Image1);
    }
    EXPECT_TRUE(finished(ahead));

    form1.Bfrw->click();
    EXPECT_EQ(previewDecode(), ahead) << "decoded a second time";
    EXPECT_TRUE(near(previewColour(), colourOf(listed[2])));
}

// A step elsewhere must not wait for the decode held back: it is let go, and the step's own
// decode takes the room the picture window leaves.
TEST_F(DecodeAhead, StepElsewhereWhileTheDecodeAheadIsHeldBack)
{
    form1.Image1Click(form1.Image1);
    form1.Bfrw->click();
    ASSERT_EQ(form1.fileDecodedAhead(), listed[2]);
    const std::weak_ptr<DecodeJob> ahead = form1.pictureDecodedAhead();
    form1.Bback->click();
    EXPECT_TRUE(ahead.expired());
    EXPECT_EQ(form1.currentFile(), listed[0]);
    EXPECT_TRUE(near(previewColour(), colourOf(listed[0])));
    EXPECT_TRUE(near(test::grabDecoded(*form2.Image1).pixelColor(5, 5), colourOf(listed[0])))
        << "the picture window keeps the picture it was given";
}

INSTANTIATE_TEST_SUITE_P(DoubleClickOrClose, PictureWindowOnAnOlderPicture,
                         ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Closed" : "DoubleClicked"; });

TEST_F(DecodeAhead, PictureWindowOnThePreviewsPictureHoldsNothingBack)
{
    form1.Image1Click(form1.Image1);
    EXPECT_EQ(form1.fileDecodedAhead(), listed[1]) << "the window shares the preview's picture";
    form2.close();
    form1.Bfrw->click();
    EXPECT_EQ(form1.fileDecodedAhead(), listed[2]) << "a closed window shows nothing";
}

} // namespace
} // namespace orvanta
