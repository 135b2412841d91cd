/*
 * Lets QPushButton paint itself first, then fills an arrow path over it in the button's text
 * colour.
 */
#include "ui/ArrowButton.h"

#include <QPainter>
#include <QPainterPath>

namespace orvanta {

ArrowButton::ArrowButton(Direction direction, QWidget* parent)
    : QPushButton(parent)
    , direction_(direction)
{
}

void ArrowButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);

    // A thick arrow, head and shaft, 11 px high, pointing right; mirrored for Left.
    QPainterPath arrow;
    arrow.moveTo(5.5, 0);
    arrow.lineTo(0, -5.5);
    arrow.lineTo(0, -2.5);
    arrow.lineTo(-5.5, -2.5);
    arrow.lineTo(-5.5, 2.5);
    arrow.lineTo(0, 2.5);
    arrow.lineTo(0, 5.5);
    arrow.closeSubpath();

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The path is built around (0, 0), so moving the origin centres it.
    painter.translate(QRectF(rect()).center());
    if (isDown())
        painter.translate(1, 1);
    // Mirroring comes after the pressed shift; the other way round, a pressed left arrow would
    // move left.
    if (direction_ == Direction::Left)
        painter.scale(-1, 1);
    painter.fillPath(arrow, palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                            QPalette::ButtonText));
}

} // namespace orvanta
