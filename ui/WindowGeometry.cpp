/*
 * Moves pass outer coordinates straight to Qt, while resizes first subtract the frame's current
 * extra size.
 */
#include "ui/WindowGeometry.h"

#include <QWidget>

namespace orvanta {
namespace {

QSize frameExtra(const QWidget& window)
{
    return window.frameGeometry().size() - window.geometry().size();
}

} // namespace

QRect outerRect(const QWidget& window)
{
    return window.frameGeometry();
}

void setOuterTop(QWidget& window, int top)
{
    // QWidget::move() already counts the frame, so no correction is needed.
    window.move(window.frameGeometry().left(), top);
}

void setOuterLeft(QWidget& window, int left)
{
    window.move(left, window.frameGeometry().top());
}

void setOuterWidth(QWidget& window, int width)
{
    window.resize(width - frameExtra(window).width(), window.height());
}

void setOuterHeight(QWidget& window, int height)
{
    // With 31 pixels of caption and border, outer height 400 gives client height 369.
    window.resize(window.width(), height - frameExtra(window).height());
}

} // namespace orvanta
