/*
 * Answers a screen reader about the report box from the box's document, text cursor and viewport.
 * Text offsets are document positions from 0 to `characterCount()`; `cursorAt` and `cursorOver`
 * clamp them and turn them into cursors, on which reading, selecting and editing are built. The
 * text before, at and after an offset comes from `boundariesAt`, the place where a line becomes
 * the logical line, and `textOver`, which reports the range and reads it. No text or position is
 * stored here, so an answer holds only until the box changes.
 */
#include "ui/ReportBoxAccessible.h"

#include <algorithm>

#include <QTextBlock>
#include <QTextDocument>

#include "ui/ReportBox.h"

namespace orvanta {

ReportBoxAccessible::ReportBoxAccessible(ReportBox* box)
    : QAccessibleWidget(box, QAccessible::EditableText)
{
}

ReportBox* ReportBoxAccessible::box() const
{
    // The constructor takes nothing but a ReportBox, so the cast needs no check.
    return static_cast<ReportBox*>(widget());
}

QTextDocument* ReportBoxAccessible::document() const
{
    return box()->document();
}

void* ReportBoxAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // Each base lies at its own address within the object, so the pointer must be cast to the
    // asked interface before it becomes a void pointer.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State ReportBoxAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.selectableText = true;
    state.multiLine = true;
    if (box()->isReadOnly())
        state.readOnly = true;
    else
        state.editable = true;
    return state;
}

QString ReportBoxAccessible::text(QAccessible::Text type) const
{
    if (type == QAccessible::Value)
        return box()->toPlainText();
    return QAccessibleWidget::text(type);
}

void ReportBoxAccessible::setText(QAccessible::Text type, const QString& text)
{
    // For a read-only box a new value is dropped without a word.
    if (type != QAccessible::Value)
        QAccessibleWidget::setText(type, text);
    else if (!box()->isReadOnly())
        box()->setPlainText(text);
}

// The gutter repeats, as a picture, what a line already tells; it is no part to move to.
QList<QWidget*> ReportBoxAccessible::parts() const
{
    QList<QWidget*> parts;
    // The children also include objects that are no widgets, and windows of their own such as
    // popups; neither counts as a part.
    for (QObject* child : box()->children()) {
        auto* part = qobject_cast<QWidget*>(child);
        if (part && !part->isWindow() && part != box()->gutter())
            parts.append(part);
    }
    return parts;
}

int ReportBoxAccessible::childCount() const
{
    return static_cast<int>(parts().size());
}

QAccessibleInterface* ReportBoxAccessible::child(int index) const
{
    // Count, child and index all go through `parts()`, so their numbering agrees as long as the
    // box's children stay the same.
    const QList<QWidget*> all = parts();
    return index >= 0 && index < all.size() ? QAccessible::queryAccessibleInterface(all[index])
                                            : nullptr;
}

int ReportBoxAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    return child ? static_cast<int>(parts().indexOf(child->object())) : -1;
}

QTextCursor ReportBoxAccessible::cursorAt(int offset) const
{
    QTextCursor cursor(document());
    // QTextCursor refuses a position outside the document and stays where it was, so such an
    // offset is moved to the nearest end first.
    cursor.setPosition(std::clamp(offset, 0, characterCount()));
    return cursor;
}

QTextCursor ReportBoxAccessible::cursorOver(int startOffset, int endOffset) const
{
    QTextCursor cursor = cursorAt(startOffset);
    // The anchor stays at the start offset and the caret goes to the end offset; a reversed range
    // selects the same text with the caret in front.
    cursor.setPosition(std::clamp(endOffset, 0, characterCount()), QTextCursor::KeepAnchor);
    return cursor;
}

void ReportBoxAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    const QTextCursor cursor = box()->textCursor();
    // The box has one selection at most, so any other index, like no selection, answers 0 and 0.
    if (selectionIndex == 0 && cursor.hasSelection()) {
        *startOffset = cursor.selectionStart();
        *endOffset = cursor.selectionEnd();
    }
}

int ReportBoxAccessible::selectionCount() const
{
    return box()->textCursor().hasSelection() ? 1 : 0;
}

void ReportBoxAccessible::addSelection(int startOffset, int endOffset)
{
    // With room for a single selection, adding one replaces what was selected.
    setSelection(0, startOffset, endOffset);
}

void ReportBoxAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex != 0)
        return;
    // `textCursor()` hands out a copy; the box changes only when it is set back. The caret stays
    // where it was.
    QTextCursor cursor = box()->textCursor();
    cursor.clearSelection();
    box()->setTextCursor(cursor);
}

void ReportBoxAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0)
        box()->setTextCursor(cursorOver(startOffset, endOffset));
}

int ReportBoxAccessible::cursorPosition() const
{
    return box()->textCursor().position();
}

void ReportBoxAccessible::setCursorPosition(int position)
{
    // The new cursor has no anchor elsewhere, so moving the caret also drops the selection.
    box()->setTextCursor(cursorAt(position));
}

QString ReportBoxAccessible::text(int startOffset, int endOffset) const
{
    // Qt separates blocks in selected text with U+2029. Swapping one character for one keeps the
    // offsets valid.
    return cursorOver(startOffset, endOffset)
        .selectedText()
        .replace(QChar(QChar::ParagraphSeparator), QLatin1Char('\n'));
}

// QTextDocument also counts the closing paragraph separator: "ab" counts 3 there and 2 here, an
// empty box 1 and 0.
int ReportBoxAccessible::characterCount() const
{
    // The document's last position, after its last character.
    return document()->characterCount() - 1;
}

// A line is the logical line, from its block's start to its end without the line end; every
// other boundary is Qt's.
std::pair<int, int> ReportBoxAccessible::boundariesAt(int offset,
                                                      QAccessible::TextBoundaryType type) const
{
    const QTextCursor cursor = cursorAt(offset);
    if (type != QAccessible::LineBoundary)
        return QAccessible::qAccessibleTextBoundaryHelper(cursor, type);
    const QTextBlock block = cursor.block();
    // The block's length includes its separator. In "ab\ncd", offset 4 lies in the block at 3 of
    // length 3, which gives 3 to 5.
    return {block.position(), block.position() + block.length() - 1};
}

QString ReportBoxAccessible::textOver(std::pair<int, int> range, int* startOffset,
                                      int* endOffset) const
{
    *startOffset = range.first;
    *endOffset = range.second;
    return text(range.first, range.second);
}

QString ReportBoxAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                          int* startOffset, int* endOffset) const
{
    return textOver(boundariesAt(offset, boundaryType), startOffset, endOffset);
}

// Before and after a line are the neighbouring logical lines, nothing past either end. Every
// other boundary answers as Qt's own, which gives the same one again where it finds none.
QString ReportBoxAccessible::textBeforeOffset(int offset,
                                              QAccessible::TextBoundaryType boundaryType,
                                              int* startOffset, int* endOffset) const
{
    // From offset 4 in "ab\ncd" the line starts at 3; position 2, its predecessor's end, then
    // leads to the range 0 to 2.
    const std::pair<int, int> current = boundariesAt(offset, boundaryType);
    if (current.first > 0)
        return textOver(boundariesAt(current.first - 1, boundaryType), startOffset, endOffset);
    if (boundaryType == QAccessible::LineBoundary)
        return textOver({0, 0}, startOffset, endOffset);
    return textOver(current, startOffset, endOffset);
}

QString ReportBoxAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                             int* startOffset, int* endOffset) const
{
    // Other boundaries are looked up right at the current end. A line needs one step more: from
    // offset 1 in "ab\ncd" it ends at 2, and 3 leads to the range 3 to 5.
    const std::pair<int, int> current = boundariesAt(offset, boundaryType);
    if (boundaryType != QAccessible::LineBoundary)
        return textOver(boundariesAt(current.second, boundaryType), startOffset, endOffset);
    // A line ends before its line break; the next line starts after it.
    if (current.second >= characterCount())
        return textOver({characterCount(), characterCount()}, startOffset, endOffset);
    return textOver(boundariesAt(current.second + 1, boundaryType), startOffset, endOffset);
}

QRect ReportBoxAccessible::characterRect(int offset) const
{
    // The offset after the last character is accepted, as the caret can stand there.
    if (offset < 0 || offset > characterCount())
        return {};
    // The caret's rectangle gives place and height in viewport coordinates, but not the
    // character's width, which comes from the font.
    const QRect caret = box()->cursorRect(cursorAt(offset));
    const int width = box()->fontMetrics().horizontalAdvance(document()->characterAt(offset));
    return {box()->viewport()->mapToGlobal(caret.topLeft()), QSize(width, caret.height())};
}

int ReportBoxAccessible::offsetAtPoint(const QPoint& point) const
{
    // Qt's own asks the plain-text layout, which cannot answer (it always says -1); the box
    // knows where its lines are.
    const QPoint inView = box()->viewport()->mapFromGlobal(point);
    // Checked first because `cursorForPosition` would answer a point outside with the nearest
    // position.
    if (!box()->viewport()->rect().contains(inView))
        return -1;
    return box()->cursorForPosition(inView).position();
}

void ReportBoxAccessible::scrollToSubstring(int, int)
{
    // As Qt's own for a plain text box: the view follows the caret, not a range.
}

QString ReportBoxAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    // One font and colour for the whole report: a single run.
    *startOffset = 0;
    *endOffset = characterCount();
    if (offset < 0 || offset > characterCount())
        *startOffset = *endOffset = -1;
    // A font sized in pixels has no positive point size; 16 pixels are then told as 12 points.
    const QFont font = box()->font();
    return QStringLiteral("font-family:\"%1\";font-size:%2pt;font-weight:%3;font-style:%4;")
        .arg(font.family())
        .arg(font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 0.75)
        .arg(font.weight())
        .arg(font.italic() ? QStringLiteral("italic") : QStringLiteral("normal"));
}

void ReportBoxAccessible::deleteText(int startOffset, int endOffset)
{
    // The edit uses a cursor of its own, so the range need not be selected in the box.
    cursorOver(startOffset, endOffset).removeSelectedText();
}

void ReportBoxAccessible::insertText(int offset, const QString& text)
{
    cursorAt(offset).insertText(text);
}

void ReportBoxAccessible::replaceText(int startOffset, int endOffset, const QString& text)
{
    QTextCursor cursor = cursorOver(startOffset, endOffset);
    cursor.removeSelectedText();
    // After the removal the cursor stands where the range began, so the new text goes in there; an
    // empty range makes this a plain insertion.
    cursor.insertText(text);
}

} // namespace orvanta
