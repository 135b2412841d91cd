#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "ui/TImage.h"
#include "ui/WindowGeometry.h"
#include "windows/WindowFixture.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;

/** The main window on another screen than the primary one, the picture window hidden. */
class OtherScreen : public test::WindowTest, public ::testing::WithParamInterface<QRect> {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_EQ(QGuiApplication::screens().size(), 3);
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1920, 1080));
        screen = GetParam();
        useFakeJhead("print report\\n");
        form1.setReportWait({20ms, 50});
        form1.show();
        form1.move(screen.topLeft() + QPoint(100, 100));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form1));
        ASSERT_EQ(form1.screen()->geometry(), screen);
        const std::string file =
            test::writeJpeg(photos.file("wide.jpg"), {.width = 3000, .height = 2000});
        form1.GetJpegFileHeader(file);
        QTest::mouseDClick(form1.Image1, Qt::LeftButton);
    }

    QRect screen;
};

TEST_P(OtherScreen, PictureWindowComesUpThereSizedFromThePrimary)
{
    const QRect outer = outerRect(form2);
    EXPECT_EQ(outer.size(), QSize(1910, 1030));
    // At 1,1 from the screen's corner, pulled left or up only where it would pass the right or
    // bottom edge.
    EXPECT_EQ(outer.left(), std::min(screen.left() + 1, screen.right() + 1 - outer.width()));
    EXPECT_EQ(outer.top(), std::min(screen.top() + 1, screen.bottom() + 1 - outer.height()));
    EXPECT_TRUE(form2.isVisible());
    EXPECT_TRUE(reports.texts.isEmpty());
}

// One beside the primary screen and as large; one narrower and lower than the picture window.
INSTANTIATE_TEST_SUITE_P(Screens, OtherScreen,
                         ::testing::Values(QRect(1920, 0, 1920, 1080), QRect(3840, 0, 1280, 1024)));

} // namespace
} // namespace orvanta
