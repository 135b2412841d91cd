/*
 * Checks what TImage paints by placing it over a green parent and reading pixels from a grab of
 * that parent. Pictures are single-colour JPEGs made in memory, so a pixel is either picture or
 * background and the edge of the drawn rectangle can be found exactly. The remaining tests cover
 * the empty box, the one-time report of a picture that cannot be decoded, and the double click
 * signal.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "picture/JpegPicture.h"
#include "support/CapturedReports.h"
#include "support/Colours.h"
#include "support/JpegWriter.h"
#include "support/PictureWait.h"
#include "ui/TImage.h"

namespace orvanta {
namespace {

const QColor background(10, 200, 10);
const QColor pictureColour(220, 30, 30);

// JPEG compression is lossy, so the picture colour may come back slightly changed. The background
// does not pass through JPEG and is compared exactly.
bool near(const QColor& a, const QColor& b)
{
    return test::colourDistance(a, b) <= 6;
}

/** A preview-sized box on a background of a known colour. */
class PictureBox : public ::testing::Test {
protected:
    // The parent fills itself with the known colour and the box covers it completely, so green in
    // a grab means that the box painted nothing there.
    PictureBox()
    {
        QPalette palette = parent.palette();
        palette.setColor(QPalette::Window, background);
        parent.setPalette(palette);
        parent.setAutoFillBackground(true);
        parent.resize(184, 129);
        box.setGeometry(0, 0, 184, 129);
    }

    QImage paintPicture(int width, int height)
    {
        box.setPicture(std::make_unique<JpegPicture>(
            test::jpegBytes({.width = width, .height = height, .colour = pictureColour})));
        return test::grabDecoded(parent);
    }

    // The order matters: members are destroyed in reverse, so the box goes first and takes itself
    // off the parent's child list. The other way round, the parent would delete a box it does not
    // own.
    QWidget parent;
    TImage box{&parent};
};

struct FitCase {
    int pictureWidth, pictureHeight;
    int drawnWidth, drawnHeight;
};

class PictureBoxFit : public PictureBox, public ::testing::WithParamInterface<FitCase> {};

TEST_P(PictureBoxFit, DrawsTheFittedRectangleAtTheTopLeft)
{
    const FitCase fit = GetParam();
    const QImage image = paintPicture(fit.pictureWidth, fit.pictureHeight);
    EXPECT_TRUE(near(image.pixelColor(0, 0), pictureColour));
    // Coordinates start at 0, so a picture of 171x129 has its last pixel at (170, 128).
    EXPECT_TRUE(near(image.pixelColor(fit.drawnWidth - 1, fit.drawnHeight - 1), pictureColour));
    // A picture as wide as the box has no column to its right: x = 184 would be outside the image.
    // The height check below is guarded for the same reason.
    if (fit.drawnWidth < 184)
        EXPECT_EQ(image.pixelColor(fit.drawnWidth, 0), background) << "right of the picture";
    if (fit.drawnHeight < 129)
        EXPECT_EQ(image.pixelColor(0, fit.drawnHeight), background) << "below the picture";
}

// Fractions are cut off, not rounded: 480x640 fitted to the height gives 129 * 480 / 640 = 96.75,
// drawn 96 wide.
INSTANTIATE_TEST_SUITE_P(Preview, PictureBoxFit,
                         ::testing::Values(FitCase{100, 100, 100, 100}, FitCase{184, 129, 184, 129},
                                           FitCase{640, 480, 171, 129}, FitCase{480, 640, 96, 129},
                                           FitCase{500, 300, 184, 110},
                                           FitCase{2000, 100, 184, 9}));

TEST_F(PictureBox, EmptyBoxShowsTheWindowColour)
{
    const QImage image = parent.grab().toImage();
    EXPECT_EQ(image.pixelColor(0, 0), background);
    EXPECT_EQ(image.pixelColor(183, 128), background);
    EXPECT_EQ(box.pictureSize(), QSize(0, 0));
}

TEST_F(PictureBox, UndecodablePictureIsReportedOnceAtPainting)
{
    test::CapturedReports reports;
    box.setPicture(std::make_unique<JpegPicture>(std::vector<unsigned char>{}));
    EXPECT_TRUE(reports.texts.isEmpty()) << "an empty file loads without a failure";

    test::grabDecoded(parent);
    // Lets anything the painting has queued run before the reports are counted.
    QApplication::processEvents();
    ASSERT_EQ(reports.texts.size(), 1);
    EXPECT_TRUE(reports.texts[0].startsWith(QStringLiteral("JPEG error #")));
    EXPECT_TRUE(reports.texts[0].endsWith(QLatin1Char('.')));

    const QImage image = parent.grab().toImage();
    QApplication::processEvents();
    EXPECT_EQ(reports.texts.size(), 1) << "later paintings stay silent";
    EXPECT_EQ(image.pixelColor(5, 5), background);
}

TEST_F(PictureBox, OnlyADoubleClickIsReported)
{
    int doubleClicks = 0;
    QObject::connect(&box, &TImage::doubleClicked, [&] { ++doubleClicks; });
    QTest::mouseClick(&box, Qt::LeftButton);
    EXPECT_EQ(doubleClicks, 0);
    QTest::mouseDClick(&box, Qt::LeftButton);
    EXPECT_EQ(doubleClicks, 1);
}

} // namespace
} // namespace orvanta
