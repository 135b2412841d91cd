#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include "support/WindowFixture.h"
#include "ui/TImage.h"
#include "desktop/WindowGeometry.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;

struct ScreenCase {
    QRect screen;
    qreal scale;
};

/** The main window on one of four screens, the picture window hidden until F11. */
class MainWindowOn : public test::WindowTest, public ::testing::WithParamInterface<ScreenCase> {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_EQ(QGuiApplication::screens().size(), 4);
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1920, 1080));
        useFakeJhead("print report\\n");
        form1.setReportWait({20ms, 50});
        form1.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form1));
        putMainWindowOn(GetParam().screen);
    }

    void putMainWindowOn(const QRect& screen)
    {
        form1.move(screen.topLeft() + QPoint(100, 100));
        ASSERT_EQ(form1.screen()->geometry(), screen);
    }

    void showLarge(int width, int height)
    {
        const std::string file =
            test::writeJpeg(photos.file("p.jpg"), {.width = width, .height = height});
        form1.GetJpegFileHeader(file);
        QTest::keyClick(form1.MImageInfo, Qt::Key_F11);
    }

    // Inside the screen, the caption not above or left of its corner.
    static void expectWithin(const QRect& outer, const QRect& screen)
    {
        EXPECT_TRUE(screen.contains(outer)) << "outer " << outer.x() << "," << outer.y() << " "
                                            << outer.width() << "x" << outer.height();
    }
};

TEST_P(MainWindowOn, PictureWindowIsSizedFromThatScreenAndDrawnAtItsScale)
{
    const QRect screen = GetParam().screen;
    showLarge(6000, 4000);
    EXPECT_EQ(outerRect(form2),
              QRect(screen.topLeft() + QPoint(1, 1), screen.size() - QSize(10, 50)));
    expectWithin(outerRect(form2), screen);
    EXPECT_EQ(form2.screen()->geometry(), screen);
    EXPECT_EQ(form2.devicePixelRatioF(), GetParam().scale);
    // What the window is painted at: Qt 6.4's widget answered with its screen's ratio instead.
    ASSERT_NE(form2.windowHandle(), nullptr);
    EXPECT_EQ(form2.windowHandle()->devicePixelRatio(), GetParam().scale);
    EXPECT_TRUE(reports.texts.isEmpty());
}

TEST_P(MainWindowOn, SmallPictureTakesItsOwnSizeThere)
{
    const QRect screen = GetParam().screen;
    showLarge(640, 480);
    EXPECT_EQ(outerRect(form2), QRect(screen.topLeft() + QPoint(1, 1), QSize(640, 480)));
}

TEST_P(MainWindowOn, EveryShowingGivesTheSameRectangle)
{
    showLarge(6000, 4000);
    const QRect first = outerRect(form2);
    for (int showing = 2; showing <= 3; ++showing) {
        form2.close(); // what Escape does
        ASSERT_FALSE(form2.isVisible());
        QTest::keyClick(form1.MImageInfo, Qt::Key_F11);
        EXPECT_EQ(outerRect(form2), first) << "showing " << showing;
    }
}

// Beside the primary and as large; narrower and lower than the primary's picture window; a
// scale-2 screen smaller than the picture window would be on the primary, scaled as Qt scales
// a screen on X11 (docs/architecture.md, "A screen at scale 2 in the tests").
INSTANTIATE_TEST_SUITE_P(Screens, MainWindowOn,
                         ::testing::Values(ScreenCase{QRect(0, 0, 1920, 1080), 1.0},
                                           ScreenCase{QRect(1920, 0, 1920, 1080), 1.0},
                                           ScreenCase{QRect(3840, 0, 1280, 1024), 1.0},
                                           ScreenCase{QRect(5120, 0, 1280, 720), 2.0}));

class MainWindowMoves : public test::WindowTest {};

TEST_F(MainWindowMoves, PictureWindowFollowsItToAnotherScreen)
{
    useFakeJhead("print report\\n");
    form1.setReportWait({20ms, 50});
    form1.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form1));
    form1.GetJpegFileHeader(
        test::writeJpeg(photos.file("p.jpg"), {.width = 6000, .height = 4000}));
    QTest::keyClick(form1.MImageInfo, Qt::Key_F11);
    EXPECT_EQ(outerRect(form2), QRect(1, 1, 1910, 1030));

    // Left open, the window is reset onto the main window's new screen at the next F11, pressed
    // once the user is back in the main window (the picture window took the activation).
    form1.move(3840 + 100, 100);
    QApplication::setActiveWindow(&form1);
    QTest::keyClick(form1.MImageInfo, Qt::Key_F11);
    EXPECT_EQ(outerRect(form2), QRect(3841, 1, 1270, 974));
    EXPECT_EQ(form2.screen()->geometry(), QRect(3840, 0, 1280, 1024));
}

} // namespace
} // namespace orvanta
