/*
 * Draws one line of text with its marked characters underlined and resizes the widget to fit. Text
 * and font changes both go through fitToText(), which takes its size from sizeHint(); measuring
 * and painting each parse text_ with accelText(), so they agree on what is shown.
 */
#include "ui/AccelLabel.h"

#include <QEvent>
#include <QPainter>

#include "ui/AccelText.h"

namespace orvanta {

AccelLabel::AccelLabel(QWidget* parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    fitToText();
}

void AccelLabel::setText(const QString& text)
{
    text_ = text;
    fitToText();
    update();
}

QSize AccelLabel::sizeHint() const
{
    const QString shown = accelText(text_).shown;
    // An empty text is measured as one blank, so an empty label still has a height.
    return fontMetrics().size(Qt::TextSingleLine | Qt::TextExpandTabs,
                              shown.isEmpty() ? QStringLiteral(" ") : shown);
}

void AccelLabel::fitToText()
{
    resize(sizeHint());
}

void AccelLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        fitToText();
    QWidget::changeEvent(event);
}

void AccelLabel::paintEvent(QPaintEvent*)
{
    const AccelText accel = accelText(text_);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const int baseline = fontMetrics().ascent();
    const QFontMetrics metrics = fontMetrics();
    painter.drawText(QPoint(0, baseline), accel.shown);
    for (const int position : accel.underlined) {
        // For "a&b" the position is 1: the line starts after the width of "a" and spans "b". It
        // stops at right - 1 because drawLine() includes its end point.
        const int left = metrics.horizontalAdvance(accel.shown.left(position));
        const int right = left + metrics.horizontalAdvance(accel.shown.at(position));
        const int y = baseline + metrics.underlinePos();
        painter.drawLine(left, y, right - 1, y);
    }
}

} // namespace orvanta
