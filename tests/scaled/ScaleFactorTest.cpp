#include <gtest/gtest.h>

#include <QPlainTextEdit>

#include "support/Colours.h"
#include "support/PictureWait.h"
#include "support/WindowFixture.h"
#include "ui/ArrowButton.h"
#include "ui/OneLineLabel.h"
#include "ui/TImage.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;

// Qt reads the scale factor when the application starts, which is before any test runs.
const bool scaledByTwo = qputenv("QT_SCALE_FACTOR", "2");

/** The bounding box, in device pixels, of the pixels near a colour. */
QRect boxOf(const QImage& image, const QColor& colour, int tolerance)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (test::colourDistance(image.pixelColor(x, y), colour) <= tolerance)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

class ScaleFactorTwo : public test::WindowTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scaledByTwo);
        WindowTest::SetUp();
        showMainWindow();
    }
};

TEST_F(ScaleFactorTwo, TheWindowIsDrawnAtTwiceItsLogicalSize)
{
    EXPECT_DOUBLE_EQ(form1.devicePixelRatioF(), 2.0);
    const QPixmap shot = form1.grab();
    EXPECT_EQ(shot.size(), form1.size() * 2);
    EXPECT_EQ(form1.Image1->geometry(), QRect(89, 0, 184, 129)) << "layout stays in logical px";
}

TEST_F(ScaleFactorTwo, ArrowsAreDrawnTwiceAsLarge)
{
    const QImage button = form1.Bfrw->grab().toImage();
    const QRect arrow = boxOf(button, form1.Bfrw->palette().color(QPalette::ButtonText), 60);
    // The arrow is 11 logical px high and wide.
    EXPECT_GE(arrow.height(), 20);
    EXPECT_LE(arrow.height(), 24);
    EXPECT_GE(arrow.width(), 20);
}

TEST_F(ScaleFactorTwo, PixelSizedFontsScaleWithTheWindow)
{
    form1.Label1->setText(QStringLiteral("Hg"));
    const QImage label = form1.Label1->grab().toImage();
    EXPECT_EQ(label.size(), form1.Label1->size() * 2);
    const QRect ink = boxOf(label, form1.Label1->palette().color(QPalette::WindowText), 90);
    ASSERT_FALSE(ink.isEmpty());
    // Unscaled, the ink would fit within the font's logical line height.
    EXPECT_GT(ink.height(), form1.Label1->fontMetrics().height());
}

TEST_F(ScaleFactorTwo, PicturesCoverTwiceTheirFittedSizeInDevicePixels)
{
    useEchoingJhead();
    const QColor red(200, 40, 40);
    showFile(test::writeJpeg(photos.file("a.jpg"), {.width = 40, .height = 30, .colour = red}));
    ASSERT_EQ(form1.Image1->pictureSize(), QSize(40, 30));

    const QRect shown = boxOf(test::grabDecoded(*form1.Image1), red, 12);
    EXPECT_EQ(shown, QRect(0, 0, 80, 60));
}

TEST_F(ScaleFactorTwo, ShrunkPicturesUseEveryDevicePixel)
{
    // One-pixel stripes at twice the preview's size: at scale 2 the preview has as many device
    // pixels as the picture, so every stripe must survive; sampling in logical pixels would
    // keep every other column only, all of one colour.
    QImage stripes(368, 258, QImage::Format_Grayscale8);
    for (int y = 0; y < stripes.height(); ++y)
        for (int x = 0; x < stripes.width(); ++x)
            stripes.scanLine(y)[x] = x % 2 == 0 ? 0 : 255;
    const std::string file = photos.file("stripes.jpg");
    ASSERT_TRUE(stripes.save(QString::fromStdString(file), "JPG", 100));
    useEchoingJhead();
    showFile(file);
    ASSERT_EQ(form1.Image1->pictureSize(), QSize(368, 258));

    const QImage shown = test::grabDecoded(*form1.Image1);
    int changes = 0;
    for (int x = 1; x < 368; ++x)
        changes += (qGray(shown.pixel(x, 100)) < 128) != (qGray(shown.pixel(x - 1, 100)) < 128);
    EXPECT_GT(changes, 300);
}

} // namespace
} // namespace orvanta
