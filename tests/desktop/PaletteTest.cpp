/*
 * Checks that the main window takes its colours from the application's palette. A dark palette is
 * set, the window is drawn into an image, and single pixels are compared with the palette's
 * backgrounds. Text is only looked for as light pixels, since its exact pixels depend on the font.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>
#include <QPlainTextEdit>

#include "ui/OneLineLabel.h"
#include "ui/Unit1.h"

namespace orvanta {
namespace {

/** A dark desktop palette for the test's lifetime. */
class DarkPalette {
public:
    // The old palette is copied before the new one is set, so that the destructor can put it back
    // for later tests.
    DarkPalette()
        : previous_(QApplication::palette())
    {
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(35, 38, 41));
        dark.setColor(QPalette::WindowText, QColor(239, 240, 241));
        dark.setColor(QPalette::Base, QColor(27, 30, 32));
        dark.setColor(QPalette::Text, QColor(239, 240, 241));
        dark.setColor(QPalette::Button, QColor(49, 54, 59));
        dark.setColor(QPalette::ButtonText, QColor(239, 240, 241));
        QApplication::setPalette(dark);
    }
    ~DarkPalette() { QApplication::setPalette(previous_); }
    DarkPalette(const DarkPalette&) = delete;
    DarkPalette& operator=(const DarkPalette&) = delete;

private:
    QPalette previous_;
};

bool hasLightPixel(const QImage& image, QRect area)
{
    // bottom() and right() are the last row and column inside a QRect, hence the <=. The window
    // background has a lightness of 38, (35 + 41) / 2, and the text 240, so 180 tells them apart.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y).lightness() > 180)
                return true;
    return false;
}

TEST(Palette, WindowTextBoxAndLabelFollowADarkPalette)
{
    const DarkPalette dark;
    // Declared after the palette, so the window is destroyed before the old palette returns.
    TForm1 form1;
    form1.Label1->setText(QStringLiteral("sunset.jpg"));
    form1.MImageInfo->setPlainText(QStringLiteral("File name    : sunset.jpg"));
    const QImage shot = form1.grab().toImage();
    ASSERT_FALSE(shot.isNull());

    EXPECT_EQ(shot.pixelColor(340, 110), QColor(35, 38, 41)) << "window background";
    EXPECT_EQ(shot.pixelColor(8 + 150, 136 + 250), QColor(27, 30, 32)) << "text box background";
    EXPECT_TRUE(hasLightPixel(shot, QRect(8 + 4, 136 + 4, 200, 14))) << "the report's text";
    const QRect label = form1.Label1->geometry();
    ASSERT_GT(label.width(), 20);
    EXPECT_EQ(shot.pixelColor(label.topLeft()), QColor(35, 38, 41)) << "label background";
    EXPECT_TRUE(hasLightPixel(shot, label)) << "the label's text";
}

} // namespace
} // namespace orvanta
