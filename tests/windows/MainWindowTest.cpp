/*
 * Checks the main window as the user meets it: positions, fonts, focus order, the text box, the
 * file name label and the arrow buttons. Most tests read widget properties, while the drawing
 * tests grab a widget into an image and count pixels, since properties cannot tell whether an "&"
 * or an arrow is really painted. The label tests set text and compare the size the label then
 * takes, without any layout step in between.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "support/WindowFixture.h"
#include "ui/ArrowButton.h"
#include "ui/OneLineLabel.h"
#include "ui/TImage.h"
#include "desktop/WindowGeometry.h"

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
    // QFontInfo describes the font actually matched on this machine, whereas QFont would only
    // repeat what was asked for.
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
    // Zero means no limit in Qt, so long reports do not lose their first lines.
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
    // focusWidget() answers only for the active window; without this it could be null, and the key
    // clicks below would have no target.
    QApplication::setActiveWindow(&form1);
    ASSERT_EQ(QApplication::focusWidget(), form1.MImageInfo);

    // Focus starts in the text box, so the first Tab leads to Open and the fourth comes back to
    // the start, which proves the round is closed.
    const QList<QWidget*> expected = {form1.BOpen, form1.Bback, form1.Bfrw, form1.MImageInfo};
    for (QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
}

struct LabelCase {
    const char* caseName;
    const char* text;
};

class LabelText : public WindowTest, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(LabelText, ShowsTheNameAsItIsAndScreenReadersReadIt)
{
    OneLineLabel& label = *form1.Label1;
    const QString name = QString::fromUtf8(GetParam().text);
    label.setText(name);

    EXPECT_EQ(label.text(), name);
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_FALSE(label.wordWrap());
    EXPECT_EQ(label.pos(), QPoint(285, 54));
    // Empty text is measured as one blank, so the label keeps the height of a line instead of
    // collapsing.
    const QString measured = name.isEmpty() ? QStringLiteral(" ") : name;
    // The flags leave out Qt::TextShowMnemonic, so each "&" is measured as an ordinary character;
    // the label's size has to agree with that.
    EXPECT_EQ(label.size(),
              label.fontMetrics().size(Qt::TextSingleLine | Qt::TextExpandTabs, measured));

    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(&label);
    // An assertion, as the lines below dereference the pointer.
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->role(), QAccessible::StaticText);
    EXPECT_EQ(reader->text(QAccessible::Name), name);
}

INSTANTIATE_TEST_SUITE_P(Names, LabelText,
                         ::testing::Values(LabelCase{"Ampersand", "a&b.jpg"},
                                           LabelCase{"TwoAmpersands", "a&&b.jpg"},
                                           LabelCase{"LoneAmpersand", "&"},
                                           LabelCase{"Markup", "<b>bold</b>.jpg"},
                                           LabelCase{"Tab", "a\tb.jpg"},
                                           LabelCase{"NonAscii", "caf\xc3\xa9 \xe2\x98\x80.jpg"},
                                           LabelCase{"Empty", ""}),
                         [](const auto& info) { return std::string(info.param.caseName); });

TEST_F(WindowTest, LabelTakesTheSizeOfItsWholeTextOnOneLine)
{
    OneLineLabel& label = *form1.Label1;
    // Each call replaces the label's text and returns the new size by value, so two calls can
    // stand in one comparison whichever is evaluated first.
    const auto sizeFor = [&](const char* text) {
        label.setText(QString::fromUtf8(text));
        return label.size();
    };
    const QSize empty = sizeFor("");
    const QSize oneLetter = sizeFor("n");
    EXPECT_EQ(empty.height(), oneLetter.height()) << "an empty label is one line high";
    EXPECT_GT(empty.width(), 0);
    // Adding 1 allows the empty label to be as wide as the letter "n", but no wider.
    EXPECT_LT(empty.width(), oneLetter.width() + 1);

    const QSize plain = sizeFor("ab.jpg");
    EXPECT_GT(sizeFor("a&b.jpg").width(), plain.width()) << "the \"&\" is drawn";
    EXPECT_GT(sizeFor("a&&b.jpg").width(), sizeFor("a&b.jpg").width()) << "both are drawn";
    EXPECT_GT(sizeFor("a\tb.jpg").width(), sizeFor("a b.jpg").width()) << "tabs are expanded";
    EXPECT_EQ(sizeFor("a\nb.jpg").height(), plain.height()) << "a line break takes no line";

    // The label must grow with its text and be clipped by the window, neither wrapped nor moved to
    // fit.
    const QString longName = QString(200, QLatin1Char('n')) + QStringLiteral(".jpg");
    label.setText(longName);
    EXPECT_EQ(label.size().height(), plain.height()) << "never wrapped";
    EXPECT_GT(label.geometry().right(), form1.width()) << "a long name runs past the window";
    EXPECT_EQ(label.pos(), QPoint(285, 54));

    QFont larger = label.font();
    larger.setPixelSize(22);
    // No setText() follows, so the label has to measure itself again on the font change alone.
    label.setFont(larger);
    EXPECT_GT(label.size().height(), plain.height()) << "a new font is measured again";
}

// Counts the pixels that differ from the background at all, so the faint edges of smoothed letters
// count as ink too.
int inkPixels(const QImage& image, const QColor& background)
{
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += image.pixelColor(x, y) == background ? 0 : 1;
    return ink;
}

TEST_F(WindowTest, LabelDrawsALoneAmpersandOnTheWindowColour)
{
    showMainWindow();
    OneLineLabel& label = *form1.Label1;
    const QColor window = form1.palette().color(QPalette::Window);
    EXPECT_EQ(inkPixels(label.grab().toImage(), window), 0) << "an empty label shows nothing";
    label.setText(QStringLiteral("&"));
    EXPECT_GT(inkPixels(label.grab().toImage(), window), 5) << "the \"&\" itself is drawn";
}

// Takes only clearly dark pixels, with a grey value under 80 out of 255, so that a light button
// face and soft edges are left out.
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
        // An arrow's head is taller than its shaft, so the column just past the centre on the
        // pointing side must hold more dark pixels than one three columns to the other side. In an
        // image 25 wide the centre is 12: Forward compares column 13 with 9, Back compares 11 with
        // 15.
        const int centre = image.width() / 2;
        const int headSide = button == form1.Bfrw ? centre + 1 : centre - 1;
        const int shaftSide = button == form1.Bfrw ? centre - 3 : centre + 3;
        EXPECT_GT(darkPixelsInColumn(image, headSide), darkPixelsInColumn(image, shaftSide))
            << button->objectName().toStdString();
        // The darkest column stands for the height of the head. The lower bound catches an arrow
        // that is missing or tiny, the upper one an arrow drawn too large or a dark line down the
        // button.
        int tallest = 0;
        for (int x = 0; x < image.width(); ++x)
            tallest = std::max(tallest, darkPixelsInColumn(image, x));
        EXPECT_GE(tallest, 8);
        EXPECT_LE(tallest, 13);
    }
}

} // namespace
} // namespace orvanta
