#pragma once

#include <utility>

#include <QAccessibleWidget>
#include <QTextCursor>

class QTextDocument;

namespace orvanta {

class ReportBox;

/**
 * What a screen reader reads of the report box: Qt's own for a QPlainTextEdit, except that a
 * line is the whole logical line. Qt answers a line with the visual line, so a screen reader
 * moving by line would speak a wrapped tail ("File name    : fake.jpg") as a line of its own.
 * Qt's QAccessiblePlainTextEdit is private, hence this one over the box's document and cursor.
 */
class ReportBoxAccessible : public QAccessibleWidget,
                            public QAccessibleTextInterface,
                            public QAccessibleEditableTextInterface {
public:
    explicit ReportBoxAccessible(ReportBox* box);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text type) const override;
    void setText(QAccessible::Text type, const QString& text) override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int* startOffset, int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int* startOffset, int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // QAccessibleEditableTextInterface
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

private:
    ReportBox* box() const;
    QTextDocument* document() const;
    QList<QWidget*> parts() const;
    QTextCursor cursorAt(int offset) const;
    QTextCursor cursorOver(int startOffset, int endOffset) const;
    std::pair<int, int> boundariesAt(int offset, QAccessible::TextBoundaryType type) const;
    QString textOver(std::pair<int, int> range, int* startOffset, int* endOffset) const;
};

} // namespace orvanta
