/*
 * Checks what a screen reader is told about the two windows through Qt's accessibility interfaces.
 * readOut lists a window's role and name and then those of its direct parts, and comparing the
 * whole list means that an added, renamed or reordered part fails the test. Each test starts with
 * a small JPEG shown in the main window; a click on its preview then fills the picture window.
 */
#include <utility>

#include <unistd.h>

#include <gtest/gtest.h>

#include <QAccessible>
#include <QPlainTextEdit>

#include "platform/DisplayText.h"
#include "support/WindowFixture.h"
#include "ui/OneLineLabel.h"
#include "ui/TImage.h"

namespace orvanta {
namespace {

using Item = std::pair<QAccessible::Role, QString>;

Item itemOf(QAccessibleInterface* reader)
{
    return {reader->role(), reader->text(QAccessible::Name)};
}

/** The window's own role and name, then each of its direct parts in the order Qt hands them. */
QList<Item> readOut(QWidget& window)
{
    // Qt keeps ownership of this interface and of the children's, so nothing is deleted here.
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(&window);
    QList<Item> items{itemOf(reader)};
    for (int i = 0; i < reader->childCount(); ++i)
        items.append(itemOf(reader->child(i)));
    return items;
}

/** Both windows as a screen reader meets them, with a name a mnemonic rule would spoil shown. */
class ScreenReader : public test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        useEchoingJhead();
        // A label that reads & as a mnemonic would drop it and show "ab.jpg". The size of 40 by 30
        // identifies this picture later.
        shown = test::writeJpeg(photos.file("a&b.jpg"), {.width = 40, .height = 30});
        showFile(shown);
        ASSERT_EQ(form1.currentFile(), shown);
        showMainWindow();
    }

    std::string shown;
};

TEST_F(ScreenReader, MainWindowNamesEachControlAndTheFile)
{
    const QList<Item> expected = {
        {QAccessible::Window, QStringLiteral("Orvanta")},
        {QAccessible::EditableText, QStringLiteral("Header report")},
        {QAccessible::Button, QStringLiteral("Open a JPEG file")},
        {QAccessible::Button, QStringLiteral("Previous file")},
        {QAccessible::Button, QStringLiteral("Next file")},
        {QAccessible::Graphic, QStringLiteral("Preview")},
        {QAccessible::StaticText, QStringLiteral("a&b.jpg")},
    };
    EXPECT_EQ(readOut(form1), expected);

    QAccessibleTextInterface* report =
        QAccessible::queryAccessibleInterface(form1.MImageInfo)->textInterface();
    ASSERT_NE(report, nullptr);
    // The box's name is only its title; the report itself is read through the text interface, from
    // the first character to the last.
    EXPECT_EQ(report->text(0, report->characterCount()), reportFor(shown));
}

TEST_F(ScreenReader, PictureWindowIsNamedByItsCaptionAndThePictureAfterTheFile)
{
    runHandler([&] { form1.Image1Click(form1.Image1); });
    ASSERT_TRUE(reports.texts.isEmpty()) << reports.texts.join('\n').toStdString();

    const QList<Item> expected = {
        {QAccessible::Window, QStringLiteral("Picture --> ") + displayText(shown)},
        {QAccessible::Graphic, QStringLiteral("a&b.jpg")},
    };
    EXPECT_EQ(readOut(form2), expected);
}

TEST_F(ScreenReader, PictureKeepsItsNameWhenTheNextFileFailsToLoad)
{
    runHandler([&] { form1.Image1Click(form1.Image1); });
    const std::string next = test::writeJpeg(photos.file("next.jpg"), {.width = 20, .height = 10});
    showFile(next);
    ASSERT_EQ(form1.currentFile(), next);
    // Removed after its report was shown but before the click, so that only loading the picture
    // fails.
    ASSERT_EQ(::unlink(next.c_str()), 0);

    runHandler([&] { form1.Image1Click(form1.Image1); });

    EXPECT_EQ(reports.texts.size(), 1) << "the file is gone";
    EXPECT_EQ(form2.windowTitle(), QStringLiteral("Picture --> ") + displayText(next));
    EXPECT_EQ(form2.Image1->pictureSize(), QSize(40, 30)) << "the old picture stays";
    // The caption already names next.jpg while the picture is still the old one, so the picture's
    // name has to follow the picture and not the caption.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(form2.Image1)->text(QAccessible::Name),
              QStringLiteral("a&b.jpg"))
        << "and keeps the name of the file it shows";
}

} // namespace
} // namespace orvanta
