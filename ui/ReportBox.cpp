#include "ui/ReportBox.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>

#include "report/ReportText.h"

namespace orvanta {
namespace {

// The mark the report's text gives a value's own line breaks.
const QChar continuationMark(kContinuationMark);

/** A strip beside the viewport that leaves its drawing to the box, as Qt's Code Editor does. */
class ContinuationGutter : public QWidget {
public:
    explicit ContinuationGutter(ReportBox& box)
        : QWidget(&box)
        , box_(box)
    {
        setObjectName(QStringLiteral("continuationGutter"));
    }

protected:
    void paintEvent(QPaintEvent* event) override { box_.paintGutter(event); }

private:
    ReportBox& box_;
};

} // namespace

ReportBox::ReportBox(QWidget* parent)
    : QPlainTextEdit(parent)
    , gutter_(new ContinuationGutter(*this))
{
    connect(this, &QPlainTextEdit::updateRequest, this, &ReportBox::repaintGutter);
    fitGutter();
}

void ReportBox::forEachContinuedLine(const LineVisitor& visit) const
{
    // Placed as QPlainTextEdit::paintEvent places them: the first visible block at the content
    // offset, each next one below the one before.
    QPointF blockTopLeft = contentOffset();
    const int viewBottom = viewport()->height();
    for (QTextBlock block = firstVisibleBlock(); block.isValid() && blockTopLeft.y() <= viewBottom;
         block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (block.isVisible() && layout) {
            // The first visual line is the logical line's own start; every later one continues it.
            for (int i = 1; i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                const QRectF lineInViewport =
                    line.rect().translated(blockTopLeft + layout->position());
                if (lineInViewport.bottom() > 0 && lineInViewport.top() < viewBottom)
                    visit(lineInViewport);
            }
        }
        blockTopLeft.ry() += blockBoundingRect(block).height();
    }
}

void ReportBox::paintGutter(QPaintEvent* event)
{
    QPainter painter(gutter_);
    painter.fillRect(event->rect(), palette().color(QPalette::Base));
    painter.setFont(font());
    // A mark that has to be seen, not a hint: the text's own colour.
    painter.setPen(palette().color(QPalette::Text));
    const int width = gutter_->width();
    forEachContinuedLine([&](const QRectF& line) {
        const QRectF beside(0, line.top(), width, line.height());
        if (beside.intersects(event->rect()))
            painter.drawText(beside, Qt::AlignHCenter | Qt::AlignTop, QString(continuationMark));
    });
}

void ReportBox::fitGutter()
{
    const int width = fontMetrics().horizontalAdvance(continuationMark) + 2;
    setViewportMargins(width, 0, 0, 0);
    const QRect inside = contentsRect();
    gutter_->setGeometry(inside.left(), inside.top(), width, inside.height());
    gutter_->update();
}

void ReportBox::repaintGutter(const QRect& area, int scrolledBy)
{
    if (scrolledBy != 0)
        gutter_->scroll(0, scrolledBy);
    else
        gutter_->update(0, area.y(), gutter_->width(), area.height());
}

void ReportBox::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    // A new width rewraps the text, which may mark other lines.
    fitGutter();
}

void ReportBox::changeEvent(QEvent* event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitGutter();
}

} // namespace orvanta
