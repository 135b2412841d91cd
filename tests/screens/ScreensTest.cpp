#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "platform/WindowGeometry.h"
#include "ui/TImage.h"
#include "windows/WindowFixture.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;

/** The main window on another screen than the primary one, the picture window hidden. */
class OtherScreen : public test::WindowTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_EQ(QGuiApplication::screens().size(), 3);
        screen = QGuiApplication::screens().at(GetParam())->geometry();
        useFakeJhead("echo report");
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
    EXPECT_EQ(outer.top(), screen.top() + 1);
    // At 1,1 from the screen's corner, pulled left only where it would pass the right edge.
    EXPECT_EQ(outer.left(), std::min(screen.left() + 1, screen.right() + 1 - outer.width()));
    EXPECT_TRUE(reports.texts.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Screens, OtherScreen, ::testing::Values(1, 2));

} // namespace
} // namespace orvanta
