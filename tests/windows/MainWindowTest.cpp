#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "ui/AccelLabel.h"
#include "ui/AccelText.h"
#include "ui/ArrowButton.h"
#include "ui/TImage.h"
#include "ui/WindowGeometry.h"
#include "windows/WindowFixture.h"

namespace orvanta {
namespace {

using test::WindowTest;

TEST_F(WindowTest, StartsWithTheDesignedGeometryAndEmptyControls)
{
    showMainWindow();
    EXPECT_EQ(outerRect(form1), QRect(160, 100, 416, 471));
    EXPECT_EQ(form1.windowTitle(), QStringLiteral("Orvanta"));

    EXPECT_EQ(form1.Image1->geometry(), QRect(89, 0, 184, 129));
    EXPECT_EQ(form1.MImageInfo->geometry(), QRect(8, 136, 393, 297));
    EXPECT_EQ(form1.BOpen->geometry(), QRect(8, 33, 65, 25));
    EXPECT_EQ(form1.Bback->geometry(), QRect(8, 73, 25, 25));
    EXPECT_EQ(form1.Bfrw->geometry(), QRect(46, 73, 25, 25));
    EXPECT_EQ(form1.Label1->pos(), QPoint(285, 54));

    EXPECT_TRUE(form1.Image1->isEmpty());
    EXPECT_TRUE(form1.Label1->text().isEmpty());
    EXPECT_TRUE(form1.MImageInfo->toPlainText().isEmpty());
    EXPECT_EQ(form1.BOpen->text(), QStringLiteral("Open"));
    EXPECT_TRUE(form1.currentFile().empty());
    EXPECT_FALSE(form2.isVisible());
}

TEST_F(WindowTest, FontsAreTheNearestToTheDesignedOnes)
{
    const QFontInfo formFont(form1.BOpen->font());
    EXPECT_EQ(formFont.pixelSize(), 11);
    EXPECT_EQ(form1.Label1->font(), form1.BOpen->font());

    const QFontInfo reportFont(form1.MImageInfo->font());
    EXPECT_EQ(reportFont.pixelSize(), 13);
    EXPECT_TRUE(reportFont.fixedPitch()) << reportFont.family().toStdString();
}

TEST_F(WindowTest, TextBoxWrapsScrollsVerticallyAndPassesTabOn)
{
    QPlainTextEdit& memo = *form1.MImageInfo;
    EXPECT_EQ(memo.lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_TRUE(memo.tabChangesFocus());
    EXPECT_FALSE(memo.isReadOnly());
    EXPECT_EQ(memo.maximumBlockCount(), 0);

    showMainWindow();
    memo.setFocus();
    QTest::keyClicks(&memo, QStringLiteral("typed"));
    QTest::keyClick(&memo, Qt::Key_Return);
    QTest::keyClicks(&memo, QStringLiteral("more"));
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("typed\nmore"));
}

TEST_F(WindowTest, FocusStartsInTheTextBoxAndTabGoesRound)
{
    showMainWindow();
    QApplication::setActiveWindow(&form1);
    ASSERT_EQ(QApplication::focusWidget(), form1.MImageInfo);

    const QList<QWidget*> expected = {form1.BOpen, form1.Bback, form1.Bfrw, form1.MImageInfo};
    for (QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
}

struct AccelCase {
    const char* text;
    const char* shown;
    QList<int> underlined;
};

class LabelAmpersands : public ::testing::TestWithParam<AccelCase> {};

TEST_P(LabelAmpersands, SingleUnderlinesDoubleDrawsOne)
{
    const AccelText accel = accelText(QString::fromUtf8(GetParam().text));
    EXPECT_EQ(accel.shown, QString::fromUtf8(GetParam().shown));
    EXPECT_EQ(accel.underlined, GetParam().underlined);
}

INSTANTIATE_TEST_SUITE_P(Names, LabelAmpersands,
                         ::testing::Values(AccelCase{"a&b.jpg", "ab.jpg", {1}},
                                           AccelCase{"a&&b.jpg", "a&b.jpg", {}},
                                           AccelCase{"&&&x", "&x", {1}}, AccelCase{"x&", "x", {}},
                                           AccelCase{"plain.jpg", "plain.jpg", {}},
                                           AccelCase{"", "", {}}));

TEST_F(WindowTest, LabelTakesTheSizeOfItsShownTextOnOneLine)
{
    AccelLabel& label = *form1.Label1;
    const QSize empty = label.size();
    label.setText(QStringLiteral("n"));
    const QSize oneLetter = label.size();
    EXPECT_EQ(empty.height(), oneLetter.height()) << "an empty label is one line high";
    EXPECT_GT(empty.width(), 0);
    EXPECT_LT(empty.width(), oneLetter.width() + 1);

    label.setText(QStringLiteral("ab.jpg"));
    const QSize plain = label.size();
    label.setText(QStringLiteral("a&b.jpg"));
    EXPECT_EQ(label.size(), plain) << "the \"&\" takes no room";
    label.setText(QStringLiteral("a&&b.jpg"));
    EXPECT_GT(label.size().width(), plain.width()) << "\"&&\" draws one \"&\"";
    EXPECT_EQ(label.size().height(), plain.height());
    EXPECT_EQ(label.pos(), QPoint(285, 54));

    const QString longName = QString(200, QLatin1Char('n')) + QStringLiteral(".jpg");
    label.setText(longName);
    EXPECT_EQ(label.size().height(), plain.height()) << "never wrapped";
    EXPECT_GT(label.geometry().right(), form1.width()) << "a long name runs past the window";
}

int darkPixelsInColumn(const QImage& image, int x)
{
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        dark += qGray(image.pixel(x, y)) < 80 ? 1 : 0;
    return dark;
}

TEST_F(WindowTest, ArrowButtonsPointBackAndForward)
{
    showMainWindow();
    for (ArrowButton* button : {form1.Bback, form1.Bfrw}) {
        const QImage image = button->grab().toImage();
        const int centre = image.width() / 2;
        const int headSide = button == form1.Bfrw ? centre + 1 : centre - 1;
        const int shaftSide = button == form1.Bfrw ? centre - 3 : centre + 3;
        EXPECT_GT(darkPixelsInColumn(image, headSide), darkPixelsInColumn(image, shaftSide))
            << button->objectName().toStdString();
        int tallest = 0;
        for (int x = 0; x < image.width(); ++x)
            tallest = std::max(tallest, darkPixelsInColumn(image, x));
        EXPECT_GE(tallest, 8);
        EXPECT_LE(tallest, 13);
    }
}

} // namespace
} // namespace orvanta
