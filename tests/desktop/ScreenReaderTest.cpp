/*
 * Reads both windows through Qt's accessibility interfaces, as a screen reader would, and compares
 * roles, names, descriptions and reading order with what a user should hear. The fixture shows one
 * file with an ampersand in its name. Opening and stepping go through runHandler, and the results
 * are read back from the accessible objects, the focus chain and the hidden notice that announces
 * each file. The picture window is covered both for a successful load and for a file that has
 * vanished.
 */
#include <utility>

#include <unistd.h>

#include <gtest/gtest.h>

#include <QAccessible>
#include <QPlainTextEdit>

#include "browse/FileList.h"
#include "platform/DisplayText.h"
#include "support/WindowFixture.h"
#include "ui/ArrowButton.h"
#include "ui/OneLineLabel.h"
#include "ui/SpokenNotice.h"
#include "ui/TImage.h"

namespace orvanta {
namespace {

using Item = std::pair<QAccessible::Role, QString>;

// The interface must not be null: it is used without a check, as readOut's callers pass windows Qt
// has an interface for.
Item itemOf(QAccessibleInterface* reader)
{
    return {reader->role(), reader->text(QAccessible::Name)};
}

/** The window's own role and name, then each of its direct parts in the order Qt hands them. */
QList<Item> readOut(QWidget& window)
{
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(&window);
    QList<Item> items{itemOf(reader)};
    for (int i = 0; i < reader->childCount(); ++i) {
        // What a screen reader is told in passing is no part to move to.
        if (reader->child(i)->role() != QAccessible::Notification)
            items.append(itemOf(reader->child(i)));
    }
    return items;
}


/** Both windows as a screen reader meets them, with a name a mnemonic rule would spoil shown. */
class ScreenReader : public test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        useEchoingJhead();
        // The size is given because the picture window's description is later expected to say 40
        // by 30.
        shown = test::writeJpeg(photos.file("a&b.jpg"), {.width = 40, .height = 30});
        showFile(shown);
        ASSERT_EQ(form1.currentFile(), shown);
        showMainWindow();
    }

    std::string shown;
};

TEST_F(ScreenReader, MainWindowNamesEachControlAndTheFile)
{
    // The order matters as much as the names, since this is the order in which a reader moves
    // through the window. The label must keep the ampersand of a&b.jpg.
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
    // Stops the test here, since the next line would follow a null pointer if the text box offered
    // no text interface.
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->text(0, report->characterCount()), reportFor(shown));
}

// A step moves no focus: without being told, a screen reader's user would not know which file
// the window shows now, nor that the folder has ended. (What Orca says of it is checked with
// Orca itself, in tests/realx/screen-reader.py.)
TEST_F(ScreenReader, EachShownFileIsToldInPassingAndSoIsTheFoldersEnd)
{
    // Written before openChosen lists the folder, so that the listing holds both files and a step
    // has somewhere to go.
    const std::string other = test::writeJpeg(photos.file("other.jpg"));
    auto* notice = form1.findChild<SpokenNotice*>();
    ASSERT_NE(notice, nullptr);
    const auto told = [&] { return notice->accessibleName(); };
    runHandler([&] { form1.openChosen(shown); });
    ASSERT_EQ(form1.currentFile(), shown);
    EXPECT_EQ(told(), QStringLiteral("a&b.jpg"));
    // The notice is there to be announced, not visited, so Tab must pass it by.
    EXPECT_FALSE(notice->focusPolicy() & Qt::TabFocus);
    EXPECT_TRUE(notice->size().isEmpty()) << "nothing of it shows on screen";

    // The other file lies after or before it, as the folder lists them.
    const bool otherIsNext = FileIndex == 0;
    const auto stepToOther = [&] {
        runHandler([&] {
            if (otherIsNext)
                form1.BfrwClick(form1.Bfrw);
            else
                form1.BbackClick(form1.Bback);
        });
    };
    // With two files, the first step in the chosen direction reaches the other file and the second
    // one runs off the end. If a&b.jpg is at index 0, the steps are forward: index 1, then "No
    // next file". Otherwise they go back, ending in "No previous file".
    stepToOther();
    ASSERT_EQ(form1.currentFile(), other);
    EXPECT_EQ(told(), QStringLiteral("other.jpg"));

    stepToOther();
    EXPECT_EQ(form1.currentFile(), other) << "the screen stays as it is";
    EXPECT_EQ(told(), otherIsNext ? QStringLiteral("No next file")
                                  : QStringLiteral("No previous file"));
}

TEST_F(ScreenReader, TheLabelIsReachedByTabAfterTheFourControls)
{
    QList<QWidget*> chain{form1.MImageInfo};
    // The focus chain is a ring, so the walk ends when it comes back to the text box. It also
    // holds widgets that Tab skips, which the policy check filters out.
    for (QWidget* next = form1.MImageInfo->nextInFocusChain(); next != form1.MImageInfo;
         next = next->nextInFocusChain()) {
        if (next->focusPolicy() & Qt::TabFocus)
            chain.append(next);
    }
    const QList<QWidget*> expected{form1.MImageInfo, form1.BOpen, form1.Bback, form1.Bfrw,
                                   form1.Label1};
    EXPECT_EQ(chain, expected);
    EXPECT_FALSE(form1.Label1->focusPolicy() & Qt::ClickFocus) << "a click takes no keyboard";
}

TEST_F(ScreenReader, PictureWindowIsNamedByItsCaptionAndThePictureAfterTheFile)
{
    runHandler([&] { form1.Image1Click(form1.Image1); });
    ASSERT_TRUE(reports.texts.isEmpty()) << reports.texts.join('\n').toStdString();

    // The caption carries the file's whole path, while the picture is named by the file name
    // alone.
    const QList<Item> expected = {
        {QAccessible::Window, QStringLiteral("Picture --> ") + displayText(shown)},
        {QAccessible::Graphic, QStringLiteral("a&b.jpg")},
    };
    EXPECT_EQ(readOut(form2), expected);
    QAccessibleInterface* picture = QAccessible::queryAccessibleInterface(form2.Image1);
    EXPECT_EQ(picture->text(QAccessible::Description), QStringLiteral("Picture, 40 by 30 pixels"));
    EXPECT_EQ(form2.focusWidget(), form2.Image1) << "the picture is what the window reads first";
}

// The order of steps builds the mismatch: a&b.jpg is loaded into the picture window, next.jpg is
// shown in the main window and then deleted, and only then is the large view asked for again. The
// caption moves on to next.jpg, but the picture, its name and its description must all stay with
// a&b.jpg, or a reader would be told the wrong file.
TEST_F(ScreenReader, PictureKeepsItsNameWhenTheNextFileFailsToLoad)
{
    runHandler([&] { form1.Image1Click(form1.Image1); });
    // A size other than 40 by 30, so that the checks below can tell which of the two pictures is
    // held.
    const std::string next = test::writeJpeg(photos.file("next.jpg"), {.width = 20, .height = 10});
    showFile(next);
    ASSERT_EQ(form1.currentFile(), next);
    ASSERT_EQ(::unlink(next.c_str()), 0);

    runHandler([&] { form1.Image1Click(form1.Image1); });

    EXPECT_EQ(reports.texts.size(), 1) << "the file is gone";
    EXPECT_EQ(form2.windowTitle(), QStringLiteral("Picture --> ") + displayText(next));
    EXPECT_EQ(form2.Image1->pictureSize(), QSize(40, 30)) << "the old picture stays";
    EXPECT_EQ(QAccessible::queryAccessibleInterface(form2.Image1)->text(QAccessible::Name),
              QStringLiteral("a&b.jpg"))
        << "and keeps the name of the file it shows";
    EXPECT_EQ(QAccessible::queryAccessibleInterface(form2.Image1)->text(QAccessible::Description),
              QStringLiteral("Picture, 40 by 30 pixels"));
}

} // namespace
} // namespace orvanta
