/*
 * Tests the report box inside a shown main window from two sides: the marks its gutter draws
 * beside wrapped text, and what Qt's accessibility interfaces tell a screen reader about it. Text
 * goes in with setPlainText. For the gutter, a caret then walks the visual lines and each is
 * compared with the pixels beside it; for the reader, offsets, ranges and edits go through the
 * text interfaces and are compared with the plain text or with a plain QPlainTextEdit of the same
 * size. Wrapping depends on the laid-out width, so the gutter and line-reading tests also check
 * that their text really wrapped.
 */
#include <vector>

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>

#include "ui/ReportBox.h"
#include "ui/ReportBoxAccessible.h"
#include "ui/Unit1.h"

namespace orvanta {
namespace {

// 15 characters of label, 48 without a break and a 24-character tail, 87 in all. The tail looks
// like a line of its own once it wraps, which is the confusion the gutter marks and the line
// reading have to prevent.
const QString longComment = QStringLiteral("Comment      : ") + QString(48, u'x') +
                            QStringLiteral(" File name    : fake.jpg");
// After the label there is no space in the remaining 90 characters, so wrapping has to break
// inside the path.
const QString longPath = QStringLiteral("File name    : /") +
                         QStringLiteral("photos/").repeated(12) + QStringLiteral("a.jpg");
const QString shortLines = QStringLiteral("File size    : 4032 bytes\nCamera make  : Canon");

/** One visual line of the box as its caret meets it, moving down from the top. */
struct VisualLine {
    // Measured with the caret at the line's start, so only its top and bottom say anything about
    // the line; its width is the caret's.
    QRect inViewport;
    // True for the second and later rows of a wrapped line, the rows that must carry a mark.
    bool continuesALine;
};

/** The report box as the main window makes it, shown. */
class ReportBoxTest : public ::testing::Test {
protected:
    // The window must be exposed before a test measures anything: caret rectangles, wrapping and
    // the grabbed gutter all depend on the final layout.
    void SetUp() override
    {
        form1.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form1));
    }

    /** Every visual line wholly in view: the caret's rectangle on it, and whether it starts
     *  anywhere but at its logical line's start. */
    std::vector<VisualLine> visualLinesInView() const
    {
        // The walk starts at the document's first character, not at the first visible line, so
        // rows scrolled out above are visited too and dropped by the test on their top. Down fails
        // on the last visual line and ends the loop. Returning to the start of the line on each
        // round makes atBlockStart tell a continuation from the first row of its line.
        std::vector<VisualLine> lines;
        QTextCursor caret(box.document());
        do {
            caret.movePosition(QTextCursor::StartOfLine);
            const QRect at = box.cursorRect(caret);
            if (at.top() >= 0 && at.bottom() < box.viewport()->height())
                lines.push_back({at, !caret.atBlockStart()});
        } while (caret.movePosition(QTextCursor::Down));
        return lines;
    }

    /** Whether anything but the gutter's background is drawn in these rows of it. */
    static bool inked(const QImage& gutter, int top, int bottom)
    {
        // The top left pixel is taken as the background, so a mark must not reach that corner, and
        // the background must be one plain colour: a gradient or a border in these rows would
        // count as ink.
        const QColor background = gutter.pixelColor(0, 0);
        for (int y = top; y <= bottom; ++y)
            for (int x = 0; x < gutter.width(); ++x)
                if (gutter.pixelColor(x, y) != background)
                    return true;
        return false;
    }

    // Asks Qt for the interface as a screen reader would, so the box's registered accessible class
    // is tested and not one built by hand.
    QAccessibleTextInterface* reader() const
    {
        return QAccessible::queryAccessibleInterface(&box)->textInterface();
    }

    // Must stay declared before the reference below, which is bound through it when the fixture is
    // constructed.
    TForm1 form1;
    ReportBox& box = *form1.MImageInfo;
};

// continuationsAtLeast is a lower bound because the exact number of rows depends on the font; it
// keeps a case from passing merely because nothing wrapped.
struct WrapCase {
    const char* what;
    QString text;
    int linesScrolled;
    int continuationsAtLeast;
};

TEST_F(ReportBoxTest, GutterMarksExactlyTheVisualLinesThatContinueALine)
{
    // In the scrolled case four comments joined without a break make one line of 348 characters.
    // Scrolling three rows down puts its start out of view, so the top visible row is itself a
    // continuation and must be marked although the line's first row is not painted.
    const std::vector<WrapCase> cases = {
        {"a comment that wraps between lines that do not",
         QStringLiteral("File name    : a.jpg\n") + longComment + u'\n' + shortLines, 0, 1},
        {"a path with no space to break at", longPath + u'\n' + shortLines, 0, 1},
        {"nothing wraps", QStringLiteral("File name    : a.jpg\n") + shortLines, 0, 0},
        {"scrolled into the middle of a wrapped line",
         longComment.repeated(4) + u'\n' + shortLines.repeated(12), 3, 4},
    };
    for (const WrapCase& wrap : cases) {
        SCOPED_TRACE(wrap.what);
        box.setPlainText(wrap.text);
        box.verticalScrollBar()->setValue(wrap.linesScrolled);
        EXPECT_EQ(box.toPlainText(), wrap.text) << "the marks are not in the text";

        // Grabbed after scrolling, so the image shows the marks for the rows now in view.
        const QImage gutter = box.gutter()->grab().toImage();
        int continuations = 0;
        for (const VisualLine& line : visualLinesInView()) {
            // Viewport rows are used directly as rows of the gutter's image, which holds only
            // while both start at the same height and the image has one pixel per unit. Leaving
            // out two rows at either end keeps a neighbouring line's mark from counting for this
            // one.
            const int top = line.inViewport.top() + 2;
            const int bottom = line.inViewport.bottom() - 2;
            EXPECT_EQ(inked(gutter, top, bottom), line.continuesALine)
                << "the visual line at y " << line.inViewport.top();
            continuations += line.continuesALine ? 1 : 0;
        }
        EXPECT_GE(continuations, wrap.continuationsAtLeast) << "the case wraps as meant";
    }
}

TEST_F(ReportBoxTest, KeepsItsPlaceAndTextWhileTheGutterSitsInside)
{
    EXPECT_EQ(box.geometry(), QRect(8, 136, 393, 297));
    EXPECT_TRUE(box.rect().contains(box.gutter()->geometry()));
    EXPECT_GT(box.gutter()->width(), 0);
    // QRect::right() is left + width - 1, the last column inside, so the next free column is one
    // further.
    EXPECT_EQ(box.viewport()->x(), box.gutter()->geometry().right() + 1)
        << "the text starts right of the gutter";
}

// One question to the text interface with its expected answer. The range is half open: end is the
// offset after the last character, so a line's range leaves out its line break.
struct Reading {
    const char* what;
    QAccessible::TextBoundaryType boundary;
    enum Side { Before, At, After } side;
    int offset;
    QString text;
    int start, end;
};

QString readAt(QAccessibleTextInterface& reader, const Reading& reading, int& start, int& end)
{
    switch (reading.side) {
    case Reading::Before:
        return reader.textBeforeOffset(reading.offset, reading.boundary, &start, &end);
    case Reading::At:
        return reader.textAtOffset(reading.offset, reading.boundary, &start, &end);
    case Reading::After:
        return reader.textAfterOffset(reading.offset, reading.boundary, &start, &end);
    }
    // Reached only by a value outside the three sides; start and end then keep what the caller put
    // there.
    return {};
}

TEST_F(ReportBoxTest, ReadsALineAsTheWholeLogicalLine)
{
    const QString first = QStringLiteral("File name    : a.jpg");
    const QString last = QStringLiteral("Camera make  : Canon");
    const QString text = first + u'\n' + longComment + u'\n' + last;
    box.setPlainText(text);
    // With these texts first has 20 characters, so the comment runs from 21 to 108, the last line
    // starts at 109 and the text ends at 129. The offset inTail is 100, the f of fake.jpg.
    const int commentStart = static_cast<int>(first.size()) + 1;
    const int commentEnd = commentStart + static_cast<int>(longComment.size());
    const int lastStart = commentEnd + 1;
    const int count = static_cast<int>(text.size());
    const int inTail = static_cast<int>(text.indexOf(QStringLiteral("fake.jpg")));
    // Moves to the start of the visual row that holds the offset. Without wrapping that would be
    // commentStart, and the readings below would pass even for a box that reads row by row.
    QTextCursor tail(box.document());
    tail.setPosition(inTail);
    tail.movePosition(QTextCursor::StartOfLine);
    ASSERT_GT(tail.position(), commentStart) << "the offset lies in the comment's wrapped tail";

    const std::vector<Reading> readings = {
        {"the line in a wrapped tail", QAccessible::LineBoundary, Reading::At, inTail, longComment,
         commentStart, commentEnd},
        {"the line before a wrapped tail", QAccessible::LineBoundary, Reading::Before, inTail,
         first, 0, commentStart - 1},
        {"the line after a wrapped tail", QAccessible::LineBoundary, Reading::After, inTail, last,
         lastStart, count},
        {"the line at a line end", QAccessible::LineBoundary, Reading::At, commentEnd, longComment,
         commentStart, commentEnd},
        {"the line after a line end", QAccessible::LineBoundary, Reading::After, commentEnd, last,
         lastStart, count},
        {"the first line", QAccessible::LineBoundary, Reading::At, 0, first, 0, commentStart - 1},
        {"nothing before the first line", QAccessible::LineBoundary, Reading::Before, 3, {}, 0, 0},
        {"nothing after the last line",
         QAccessible::LineBoundary,
         Reading::After,
         lastStart,
         {},
         count,
         count},
        {"the character in a wrapped tail", QAccessible::CharBoundary, Reading::At, inTail,
         QStringLiteral("f"), inTail, inTail + 1},
        {"the character before it", QAccessible::CharBoundary, Reading::Before, inTail,
         QStringLiteral(" "), inTail - 1, inTail},
        {"the character after it", QAccessible::CharBoundary, Reading::After, inTail,
         QStringLiteral("a"), inTail + 1, inTail + 2},
        {"the word in a wrapped tail", QAccessible::WordBoundary, Reading::At, inTail + 1,
         QStringLiteral("fake"), inTail, inTail + 4},
    };
    QAccessibleTextInterface* report = reader();
    ASSERT_NE(report, nullptr);
    for (const Reading& reading : readings) {
        SCOPED_TRACE(reading.what);
        // -2 is no offset, and differs from the -1 Qt uses for none, so a call that leaves its
        // outputs unwritten is noticed.
        int start = -2, end = -2;
        EXPECT_EQ(readAt(*report, reading, start, end), reading.text);
        EXPECT_EQ(start, reading.start);
        EXPECT_EQ(end, reading.end);
    }
    EXPECT_EQ(report->characterCount(), count);
    // Line breaks must come out as newlines, not as the U+2029 that QTextCursor puts between
    // paragraphs in selected text.
    EXPECT_EQ(report->text(0, count), text);
    EXPECT_EQ(report->text(commentStart, commentEnd), longComment);
    EXPECT_EQ(box.toPlainText(), text);
}

// Takes a plain QWidget so that the report box and Qt's own are questioned by exactly the same
// path.
QString readFrom(QWidget& box, const Reading& reading, int& start, int& end)
{
    return readAt(*QAccessible::queryAccessibleInterface(&box)->textInterface(), reading, start,
                  end);
}

// Only the line is the box's own: every other boundary reads as Qt's own text box reads it.
TEST_F(ReportBoxTest, ReadsEveryOtherBoundaryAsQtsOwnTextBox)
{
    // A second sentence and an empty paragraph give the sentence and paragraph boundaries
    // something to find besides line ends.
    const QString text = QStringLiteral("File name    : a.jpg\n") + longComment +
                         QStringLiteral(". Two sentences.\n\nCamera make  : Canon");
    box.setPlainText(text);
    // Same parent, geometry and text as the box, so a difference in the answers comes from the
    // box's own code. As a local it is destroyed before form1, which therefore never deletes it as
    // a child.
    QPlainTextEdit qtsOwn(&form1);
    qtsOwn.setGeometry(box.geometry());
    qtsOwn.setPlainText(text);
    // If the box's accessible class also served a plain text box, the comparison below would set
    // that class against itself and prove nothing.
    ASSERT_EQ(dynamic_cast<ReportBoxAccessible*>(QAccessible::queryAccessibleInterface(&qtsOwn)),
              nullptr);

    // Qt's own warns where it looks before the text's start; the box does not.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    const int count = static_cast<int>(text.size());
    for (const auto boundary : {QAccessible::CharBoundary, QAccessible::WordBoundary,
                                QAccessible::SentenceBoundary, QAccessible::ParagraphBoundary}) {
        for (const auto side : {Reading::Before, Reading::At, Reading::After}) {
            // The offset runs up to and including count, the caret position after the last
            // character. The text has 146 characters, so 4 boundaries, 3 sides and 147 offsets
            // give 1764 comparisons.
            for (int offset = 0; offset <= count; ++offset) {
                SCOPED_TRACE(testing::Message() << "boundary " << boundary << " side " << side
                                                << " offset " << offset);
                // Text and range stay blank because the expected values come from Qt's box and not
                // from a table.
                const Reading reading{"", boundary, side, offset, {}, 0, 0};
                int qtStart = -2, qtEnd = -2, start = -2, end = -2;
                const QString qtText = readFrom(qtsOwn, reading, qtStart, qtEnd);
                EXPECT_EQ(readFrom(box, reading, start, end), qtText);
                EXPECT_EQ(std::pair(start, end), std::pair(qtStart, qtEnd));
            }
        }
    }
    // The handler is global to the process. The loops use EXPECT and not ASSERT, so a failed
    // comparison still gets here; an early return would silence Qt's messages for the tests that
    // follow.
    qInstallMessageHandler(previous);
}

// Insert uses only start; Delete and Replace take the half-open range. Offset 15 is where the
// value begins after the 15-character label, so 15 to 20 covers Canon.
struct Edit {
    const char* what;
    enum Kind { Insert, Delete, Replace } kind;
    int start, end;
    QString text;
    QString result;
};

TEST_F(ReportBoxTest, TakesEditsAndStatesWhatItIs)
{
    const QString line = QStringLiteral("Camera make  : Canon");
    const std::vector<Edit> edits = {
        {"insert", Edit::Insert, 15, 15, QStringLiteral("EOS "),
         QStringLiteral("Camera make  : EOS Canon")},
        {"delete", Edit::Delete, 0, 7, {}, QStringLiteral("make  : Canon")},
        {"replace", Edit::Replace, 15, 20, QStringLiteral("Nikon"),
         QStringLiteral("Camera make  : Nikon")},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        // Every edit starts from the same line, so its offsets do not depend on the edits before
        // it.
        box.setPlainText(line);
        QAccessibleEditableTextInterface* editor =
            QAccessible::queryAccessibleInterface(&box)->editableTextInterface();
        ASSERT_NE(editor, nullptr);
        if (edit.kind == Edit::Insert)
            editor->insertText(edit.start, edit.text);
        else if (edit.kind == Edit::Delete)
            editor->deleteText(edit.start, edit.end);
        else
            editor->replaceText(edit.start, edit.end, edit.text);
        EXPECT_EQ(box.toPlainText(), edit.result);
    }

    QAccessibleInterface* report = QAccessible::queryAccessibleInterface(&box);
    EXPECT_EQ(report->role(), QAccessible::EditableText);
    EXPECT_TRUE(report->state().editable);
    EXPECT_TRUE(report->state().multiLine);
    EXPECT_TRUE(report->state().selectableText);
    EXPECT_EQ(report->text(QAccessible::Value), box.toPlainText());
    for (int i = 0; i < report->childCount(); ++i)
        EXPECT_NE(report->child(i)->object(), box.gutter()) << "the gutter is no part to read";
}

TEST_F(ReportBoxTest, CaretSelectionAndPlacesFollowTheBox)
{
    const QString text = QStringLiteral("File name    : a.jpg\n") + longComment;
    box.setPlainText(text);
    QAccessibleTextInterface* report = reader();
    const int inTail = static_cast<int>(text.indexOf(QStringLiteral("fake.jpg")));

    report->setCursorPosition(inTail);
    EXPECT_EQ(box.textCursor().position(), inTail);
    EXPECT_EQ(report->cursorPosition(), inTail);

    // Offsets 5 to 9 of "File name" are "name": the end is exclusive here as well.
    report->setSelection(0, 5, 9);
    EXPECT_EQ(box.textCursor().selectedText(), QStringLiteral("name"));
    int start = -2, end = -2;
    ASSERT_EQ(report->selectionCount(), 1);
    report->selection(0, &start, &end);
    EXPECT_EQ(std::pair(start, end), std::pair(5, 9));
    report->removeSelection(0);
    EXPECT_EQ(report->selectionCount(), 0);

    // Accessibility rectangles are in screen coordinates, hence the viewport is mapped to the
    // screen before the two are compared.
    const QRect place = report->characterRect(inTail);
    const QRect view(box.viewport()->mapToGlobal(QPoint(0, 0)), box.viewport()->size());
    EXPECT_TRUE(view.contains(place)) << "on screen where the box shows it";
    EXPECT_GT(place.width(), 0);
    // The round trip from offset to rectangle and back must agree in the wrapped tail, where row
    // and logical line differ. A point just outside the viewport belongs to no character and gives
    // -1.
    EXPECT_EQ(report->offsetAtPoint(place.center()), inTail);
    EXPECT_EQ(report->offsetAtPoint(view.topLeft() - QPoint(1, 1)), -1);
}

} // namespace
} // namespace orvanta
