/*
 * Drives the windows by keyboard and mouse as a user would and checks what ends up on screen. The
 * shared fixture opens a folder of three files and puts the main window on the middle one, so that
 * a step is possible both ways. On that base the tests cover stepping with Alt and the arrows,
 * Ctrl+O, Escape in either window, and the two ways to the large view. The last group needs no
 * file and checks the names, descriptions and tool tips of the controls.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include <QAccessible>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>

#include "platform/DisplayText.h"
#include "platform/PathRules.h"
#include "support/WindowFixture.h"
#include "ui/ArrowButton.h"
#include "ui/OneLineLabel.h"
#include "ui/TImage.h"
#include "wait/ProgramEnd.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;

/** The main window shown and active on the middle one of a folder's three files. */
class Shortcuts : public test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        useEchoingJhead();
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            test::writeJpeg(photos.file(name));
        // Opened twice: the first time only to learn in which order the folder is listed, which
        // the tests do not assume, and the second time to land on index 1 of that order.
        runHandler([&] { form1.openChosen(photos.file("b.jpg")); });
        ASSERT_TRUE(FileList.has_value());
        ASSERT_EQ(FileList->size(), 3u);
        // A copy, so the expected paths stay put whatever later steps do to the global list.
        listed = *FileList;
        runHandler([&] { form1.openChosen(listed[1]); });
        ASSERT_EQ(form1.currentFile(), listed[1]);
        showMainWindow();
        form1.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form1));
        // Several tests send keys to the text box, and the large view tests require it to have the
        // focus.
        form1.MImageInfo->setFocus();
    }

    int textCursorPosition() const { return form1.MImageInfo->textCursor().position(); }

    FileNames listed;
};

// One key press and its outcome: Alt with an arrow changes the file, a plain arrow only moves the
// text cursor.
struct StepKey {
    const char* name;
    Qt::KeyboardModifiers modifiers;
    Qt::Key key;
    int shownAfter; // position in the listing; the window starts on 1
    bool textCursorMoves;
};

class StepKeys : public Shortcuts, public ::testing::WithParamInterface<StepKey> {};

TEST_P(StepKeys, AltArrowsStepAndPlainArrowsStayWithTheTextBox)
{
    const StepKey& step = GetParam();
    QTextCursor start = form1.MImageInfo->textCursor();
    // Away from the start, so that both plain arrows have room to move: from 3, Left gives 2 and
    // Right gives 4.
    start.setPosition(3);
    form1.MImageInfo->setTextCursor(start);

    QTest::keyClick(form1.MImageInfo, step.key, step.modifiers);

    const Path& expected = listed[static_cast<size_t>(step.shownAfter)];
    EXPECT_EQ(form1.currentFile(), expected);
    EXPECT_EQ(form1.Label1->text(), displayText(fileNameOf(expected)));
    EXPECT_EQ(form1.MImageInfo->toPlainText(), reportFor(expected));
    if (step.textCursorMoves) // a step replaces the text, and with it the text cursor
        EXPECT_EQ(textCursorPosition(), step.key == Qt::Key_Left ? 2 : 4);
    // A failure inside a handler would show up as a reported message, so the list must be empty.
    EXPECT_TRUE(reports.texts.isEmpty()) << reports.texts.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Keys, StepKeys,
    ::testing::Values(StepKey{"AltLeft", Qt::AltModifier, Qt::Key_Left, 0, false},
                      StepKey{"AltRight", Qt::AltModifier, Qt::Key_Right, 2, false},
                      StepKey{"Left", Qt::NoModifier, Qt::Key_Left, 1, true},
                      StepKey{"Right", Qt::NoModifier, Qt::Key_Right, 1, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Shortcuts, CtrlOOpensTheDialogAndItsChoiceIsShown)
{
    bool dialogSeen = false;
    // Armed before the key press, because that call does not return until the modal dialog has
    // closed. The timer fires in the dialog's own event loop and makes the choice there.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // Leaves only this lambda when it fails; dialogSeen then stays false and is checked again
        // after the key press.
        ASSERT_NE(dialog, nullptr);
        dialogSeen = true;
        dialog->selectFile(QString::fromStdString(photos.file("c.jpg")));
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // file dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept();
    });

    QTest::keyClick(form1.MImageInfo, Qt::Key_O, Qt::ControlModifier);

    EXPECT_TRUE(dialogSeen);
    EXPECT_EQ(form1.Label1->text(), QStringLiteral("c.jpg"));
    EXPECT_EQ(form1.MImageInfo->toPlainText(), reportFor(photos.file("c.jpg")));
}

TEST_F(Shortcuts, EscapeClosesThePictureWindowOnly)
{
    runHandler([&] { form1.Image1Click(form1.Image1); });
    ASSERT_TRUE(form2.isVisible());
    form2.activateWindow();
    // The picture window must be the active one, or Escape would not be tested where a user
    // presses it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form2));

    QTest::keyClick(&form2, Qt::Key_Escape);

    EXPECT_FALSE(form2.isVisible());
    EXPECT_TRUE(form1.isVisible());
    // Closing the picture window must not count as a wish to end the program.
    EXPECT_FALSE(ProgramEnd::instance().asked());
}

TEST_F(Shortcuts, EscapeInTheMainWindowLeavesItAlone)
{
    QTest::keyClick(form1.MImageInfo, Qt::Key_Escape);
    EXPECT_TRUE(form1.isVisible());
    EXPECT_FALSE(ProgramEnd::instance().asked());
}

enum class LargeViewWay { DoubleClick, F11 };

// Runs each test once per way in, so that double-click and F11 are held to the same result, errors
// included.
class LargeView : public Shortcuts, public ::testing::WithParamInterface<LargeViewWay> {
protected:
    void viewLarge()
    {
        if (GetParam() == LargeViewWay::DoubleClick)
            QTest::mouseDClick(form1.Image1, Qt::LeftButton);
        else // the text box has the focus and must leave the key to the window
            QTest::keyClick(form1.MImageInfo, Qt::Key_F11);
    }

    QString caption() const
    {
        return QStringLiteral("Picture --> ") + displayText(form1.currentFile());
    }
};

TEST_P(LargeView, ShowsTheShownFileInThePictureWindow)
{
    // F11 is sent to the text box, so this confirms that the key starts from where a user's focus
    // would be.
    ASSERT_EQ(QApplication::focusWidget(), form1.MImageInfo);
    viewLarge();

    EXPECT_TRUE(form2.isVisible());
    EXPECT_EQ(form2.windowTitle(), caption());
    // The size of the JPEGs that the fixture writes without naming one.
    EXPECT_EQ(form2.Image1->pictureSize(), QSize(64, 48));
    EXPECT_EQ(form2.Image1->accessibleName(), displayText(fileNameOf(listed[1])));
    EXPECT_EQ(form1.MImageInfo->toPlainText(), reportFor(listed[1])) << "no key went in as text";
    EXPECT_TRUE(reports.texts.isEmpty()) << reports.texts.join('\n').toStdString();
}

TEST_P(LargeView, AFileGoneSinceGivesTheSameMessageThroughTheHandlerEdge)
{
    // Removed only on disk: the main window still shows the file, so the large view is asked for a
    // path that can no longer be opened.
    ASSERT_EQ(::unlink(listed[1].c_str()), 0);
    viewLarge();

    EXPECT_EQ(reports.texts, QStringList{QStringLiteral("Cannot open file ") +
                                         displayText(listed[1]) + QLatin1Char('.')});
    EXPECT_TRUE(form2.isVisible()) << "the window stays open under the new caption";
    EXPECT_EQ(form2.windowTitle(), caption());
    // The failed load must still leave the handler properly, with none counted as running.
    EXPECT_EQ(HandlerEdge::running(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, LargeView,
                         ::testing::Values(LargeViewWay::DoubleClick, LargeViewWay::F11),
                         [](const auto& info) {
                             return std::string(info.param == LargeViewWay::F11 ? "F11"
                                                                                : "DoubleClick");
                         });

struct Description {
    const char* control;
    const char* name;
    const char* description;
    const char* toolTip;
};

// Builds on the plain window fixture, not on Shortcuts, so no file has been opened. That is why
// Label1 is expected to have an empty name.
class Descriptions : public test::WindowTest, public ::testing::WithParamInterface<Description> {};

TEST_P(Descriptions, NameSaysWhatTheControlDoesAndTheDescriptionHowToUseIt)
{
    // Looks the control up by its Qt object name, so the rows depend on those names being set.
    auto* control = form1.findChild<QWidget*>(QString::fromLatin1(GetParam().control));
    ASSERT_NE(control, nullptr);
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(control);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->text(QAccessible::Name), QString::fromUtf8(GetParam().name));
    EXPECT_EQ(reader->text(QAccessible::Description), QString::fromUtf8(GetParam().description));
    EXPECT_EQ(control->toolTip(), QString::fromUtf8(GetParam().toolTip));
}

// The buttons and the preview use one text as description and tool tip. The text box and the label
// have a description but no tool tip.
INSTANTIATE_TEST_SUITE_P(
    Controls, Descriptions,
    ::testing::Values(
        Description{"BOpen", "Open a JPEG file", "Open a JPEG file", "Open a JPEG file"},
        Description{"Bback", "Previous file", "Previous file", "Previous file"},
        Description{"Bfrw", "Next file", "Next file", "Next file"},
        Description{"Image1", "Preview", "Double-click or press F11 to view large",
                    "Double-click or press F11 to view large"},
        Description{"MImageInfo", "Header report", "jhead's report on the shown file", ""},
        Description{"Label1", "", "Name of the shown file", ""}),
    [](const auto& info) { return std::string(info.param.control); });

} // namespace
} // namespace orvanta
