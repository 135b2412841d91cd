/*
 * Drives the main window form1 and the picture window form2 as a user would, and checks what the
 * second one shows. A test writes a JPEG, shows it in form1 and double-clicks the preview; it then
 * reads form2's outer rectangle, caption, picture and activation, and the messages collected in
 * reports. Several tests first move the activation elsewhere, because whether form2 comes to the
 * front depends on its state at the double-click. Expected sizes rest on a 1920 x 1080 screen.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "picture/JpegPicture.h"
#include "support/PictureWait.h"
#include "support/WindowFixture.h"
#include "desktop/ActivateOnKey.h"
#include "ui/TImage.h"
#include "desktop/WindowGeometry.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;

class PictureWindow : public test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The limit of 1910 x 1030 used below follows from this screen. A failed ASSERT in SetUp
        // keeps the test body from running, so another screen gives one clear message instead of
        // many wrong sizes.
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1920, 1080))
            << "the tests run on a configured 1920 x 1080 screen";
        useEchoingJhead();
        showMainWindow();
    }

    // Writes a picture of the given size and shows it in the main window; the picture window is
    // not touched. A failed ASSERT here leaves only this helper, and the calling test goes on.
    void show(const std::string& name, int width, int height)
    {
        const std::string file =
            test::writeJpeg(photos.file(name), {.width = width, .height = height});
        showFile(file);
        ASSERT_EQ(form1.currentFile(), file);
    }

    void doubleClickPreview() { QTest::mouseDClick(form1.Image1, Qt::LeftButton); }

    QString caption(const std::string& file) const
    {
        return QStringLiteral("Picture --> ") + QString::fromStdString(file);
    }
};

/** Counts the activations a window is told of. */
class ActivationCount : public QObject {
public:
    // The window must outlive this object, since the destructor takes the filter off it again.
    // Activations from before the construction are not counted.
    explicit ActivationCount(QWidget& window)
        : window_(window)
    {
        window_.installEventFilter(this);
    }
    ~ActivationCount() override { window_.removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &window_ && event->type() == QEvent::WindowActivate)
            ++count;
        // False lets the event go on to the window, so counting does not change how it behaves.
        return false;
    }

private:
    QWidget& window_;
};

// Each outer side is the smaller of the picture's side and the limit: 1000 x 3000 gives 1000 x
// 1030.
struct SizeCase {
    int pictureWidth, pictureHeight;
    int outerWidth, outerHeight;
};

// Takes WithParamInterface because PictureWindow is already a test fixture; TestWithParam would
// bring in the ::testing::Test base a second time.
class PictureWindowSize : public PictureWindow, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(PictureWindowSize, OuterSizeIsTheSmallerOfPictureAndScreen)
{
    const SizeCase& row = GetParam();
    show("p.jpg", row.pictureWidth, row.pictureHeight);
    doubleClickPreview();

    EXPECT_TRUE(form2.isVisible());
    EXPECT_EQ(outerRect(form2), QRect(1, 1, row.outerWidth, row.outerHeight));
    EXPECT_EQ(form2.windowTitle(), caption(form1.currentFile()));
    // The picture keeps its own size even when the window is smaller, as for 4000 x 3000 in 1910 x
    // 1030.
    EXPECT_EQ(form2.Image1->pictureSize(), QSize(row.pictureWidth, row.pictureHeight));
    EXPECT_EQ(form2.Image1->geometry(), form2.rect()) << "the picture box fills the client area";
    EXPECT_TRUE(reports.texts.isEmpty());
}

// The last two rows sit exactly on the limit, one by height and one by width, and catch a
// comparison that is off by one.
INSTANTIATE_TEST_SUITE_P(Pictures, PictureWindowSize,
                         ::testing::Values(SizeCase{640, 480, 640, 480},
                                           SizeCase{4000, 3000, 1910, 1030},
                                           SizeCase{1000, 3000, 1000, 1030},
                                           SizeCase{500, 1030, 500, 1030},
                                           SizeCase{1910, 200, 1910, 200}));

TEST_F(PictureWindow, ShownInFrontActivatedAndFilledByTheFitRule)
{
    show("p.jpg", 640, 480);
    doubleClickPreview();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form2));
    const QImage shown = test::grabDecoded(form2);
    // JPEG is lossy, so the colour is compared with a tolerance of 8.
    EXPECT_NEAR(qRed(shown.pixel(10, 10)), 200, 8);
    // The client area is smaller than the picture, so it is shrunk: the bottom-right corner
    // of the area shows the window colour on one side at most.
    EXPECT_LT(form2.width(), 640);
    EXPECT_LT(form2.height(), 480);
}

TEST_F(PictureWindow, SharesThePicturePreviewDecoded)
{
    show("p.jpg", 640, 480);
    // The preview has to be decoded before the double-click; only then does the last check show
    // that the large picture is ready at once, with no wait of its own.
    ASSERT_TRUE(test::waitForPictures(form1));
    doubleClickPreview();
    const std::shared_ptr<JpegPicture>& preview = form1.Image1->picture();
    const std::shared_ptr<JpegPicture>& large = form2.Image1->picture();
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large->decoding(), preview->decoding()) << "decoded a second time";
    EXPECT_EQ(large->bytes(), preview->bytes()) << "the file's bytes are held twice";
    EXPECT_TRUE(form2.Image1->isPictureDecoded());
}

TEST_F(PictureWindow, FileChangedSinceItWasShownIsReadAndDecodedAgain)
{
    show("p.jpg", 640, 480);
    ASSERT_TRUE(test::waitForPictures(form1));
    // Overwrites the same path with another size and colour, so an old picture would show up in
    // the decoding, the window size and the pixels.
    test::writeJpeg(photos.file("p.jpg"), {.width = 500, .height = 400, .colour = Qt::blue});
    doubleClickPreview();
    EXPECT_NE(form2.Image1->picture()->decoding(), form1.Image1->picture()->decoding());
    EXPECT_EQ(outerRect(form2), QRect(1, 1, 500, 400)) << "sized to the picture the file holds";
    const QImage shown = test::grabDecoded(form2);
    EXPECT_GT(qBlue(shown.pixel(10, 10)), 200);
    EXPECT_LT(qRed(shown.pixel(10, 10)), 40);
}

TEST_F(PictureWindow, SecondDoubleClickResetsWithoutRaising)
{
    show("first.jpg", 640, 480);
    doubleClickPreview();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form2));
    form2.move(300, 200);
    form2.resize(200, 100);
    // setActiveWindow changes what Qt counts as active, and activateWindow asks the window system.
    // The wait lets both agree before counting starts, so late events of this switch are not taken
    // for the double-click's.
    QApplication::setActiveWindow(&form1);
    form1.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form1));

    const ActivationCount activations(form2);
    show("second.jpg", 800, 600);
    doubleClickPreview();

    // Both the move to 300, 200 and the size of 200 x 100 are undone, though the window stays
    // behind.
    EXPECT_EQ(outerRect(form2), QRect(1, 1, 800, 600));
    EXPECT_EQ(form2.windowTitle(), caption(form1.currentFile()));
    EXPECT_EQ(form2.Image1->pictureSize(), QSize(800, 600));
    EXPECT_EQ(QApplication::activeWindow(), &form1);
    // The window system answers requests in order: an activation the double-click asked for
    // comes before the one asked for here.
    QWidget after;
    after.show();
    after.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&after));
    EXPECT_EQ(activations.count, 0) << "a visible window is not activated";
}

// The desktop sends a window its keys as soon as it has the keyboard; Qt may count another
// window as the active one a moment longer (on Wayland, a round trip to the compositor). The
// window the key reached acts on it all the same.
TEST_F(PictureWindow, KeysActInTheWindowTheyReachBeforeQtCountsItActive)
{
    installActivateOnKey();
    show("p.jpg", 640, 480);
    QWidget elsewhere;
    elsewhere.show();
    // Called again before the second key, because opening the picture window may have changed the
    // active window.
    const auto activateElsewhere = [&] {
        QApplication::setActiveWindow(&elsewhere);
        ASSERT_EQ(QApplication::activeWindow(), &elsewhere);
    };

    activateElsewhere();
    // The key goes to the QWindow and not to a widget, so it takes the route of a key from the
    // desktop, by window. form2 has its window handle only once this key has shown it, which fixes
    // the order of the two halves.
    QTest::keyClick(form1.windowHandle(), Qt::Key_F11);
    EXPECT_TRUE(form2.isVisible()) << "F11 typed into the main window showed no picture window";
    EXPECT_EQ(form2.windowTitle(), caption(form1.currentFile()));

    activateElsewhere();
    QTest::keyClick(form2.windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(form2.isVisible()) << "Escape typed into the picture window did not close it";
    EXPECT_TRUE(reports.texts.isEmpty());
}

// Unlike a window that is merely visible, a maximised one is brought to the front by the
// double-click, and it gets the picture's size back.
TEST_F(PictureWindow, MaximisedWindowIsRestoredAndActivated)
{
    show("p.jpg", 640, 480);
    doubleClickPreview();
    form2.showMaximized();
    QApplication::setActiveWindow(&form1);
    doubleClickPreview();
    EXPECT_FALSE(form2.isMaximized());
    EXPECT_EQ(outerRect(form2), QRect(1, 1, 640, 480));
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form2));
}

// Closing only hides form2; the same object is shown again with the new picture, and this time it
// is activated.
TEST_F(PictureWindow, ClosedWindowComesBackInFront)
{
    show("p.jpg", 640, 480);
    doubleClickPreview();
    form2.close();
    EXPECT_FALSE(form2.isVisible());
    EXPECT_TRUE(form1.isVisible()) << "closing the picture window ends nothing";

    show("q.jpg", 300, 200);
    QApplication::setActiveWindow(&form1);
    doubleClickPreview();
    EXPECT_TRUE(form2.isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form2));
    EXPECT_EQ(form2.Image1->pictureSize(), QSize(300, 200));
}

TEST_F(PictureWindow, DeletedFileKeepsTheOldPictureUnderTheNewCaption)
{
    show("old.jpg", 640, 480);
    doubleClickPreview();
    show("new.jpg", 320, 240);
    // Removed after the preview has shown it, so the failure comes from the double-click's own
    // reading of the file.
    ASSERT_EQ(::unlink(form1.currentFile().c_str()), 0);
    doubleClickPreview();

    ASSERT_EQ(reports.texts.size(), 1);
    EXPECT_EQ(reports.texts[0], QStringLiteral("Cannot open file ") +
                                    QString::fromStdString(form1.currentFile()) + QLatin1Char('.'));
    EXPECT_EQ(form2.windowTitle(), caption(form1.currentFile()));
    EXPECT_EQ(form2.Image1->pictureSize(), QSize(640, 480));
    // The size is the one for no picture at all, neither the old 640 x 480 nor the new 320 x 240:
    // a failed load leaves the window at the screen's limit.
    EXPECT_EQ(outerRect(form2), QRect(1, 1, 1910, 1030)) << "steps 9 and 10 did not run";
    EXPECT_TRUE(form2.isVisible());
}

// With an empty current file, nothing follows the arrow in the caption and the message names an
// empty extension. The window still opens, empty and at the screen's limit.
TEST_F(PictureWindow, DoubleClickBeforeAnyFileWasShown)
{
    TForm1 fresh;
    Form1 = &fresh;
    fresh.show();
    QTest::mouseDClick(fresh.Image1, Qt::LeftButton);

    EXPECT_EQ(reports.texts, QStringList{QStringLiteral("Unknown picture file extension (.)")});
    EXPECT_EQ(form2.windowTitle(), QStringLiteral("Picture --> "));
    EXPECT_TRUE(form2.Image1->isEmpty());
    EXPECT_EQ(outerRect(form2), QRect(1, 1, 1910, 1030));
    EXPECT_TRUE(form2.isVisible());
}

TEST_F(PictureWindow, SingleClicksDoNothing)
{
    show("p.jpg", 640, 480);
    QTest::mouseClick(form1.Image1, Qt::LeftButton);
    EXPECT_FALSE(form2.isVisible());
}

} // namespace
} // namespace orvanta
