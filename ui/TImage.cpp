#include "ui/TImage.h"

#include <exception>

#include <QMouseEvent>
#include <QPainter>

#include "picture/JpegPicture.h"
#include "ui/FitRule.h"
#include "ui/HandlerEdge.h"

namespace orvanta {

TImage::TImage(QWidget* parent)
    : QWidget(parent)
{
    // Not opaque: the parent's background shows where the picture does not reach.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

TImage::~TImage() = default;

void TImage::setPicture(std::unique_ptr<JpegPicture> picture)
{
    picture_ = std::move(picture);
    update();
}

QSize TImage::pictureSize() const
{
    return picture_ ? QSize(picture_->width(), picture_->height()) : QSize(0, 0);
}

void TImage::paintEvent(QPaintEvent*)
{
    if (!picture_)
        return;
    try {
        picture_->decoded();
    } catch (const std::exception& failure) {
        reportFailureLater(failure.what());
    }
    const FitSize fit = fitRule(width(), height(), picture_->width(), picture_->height());
    QPainter painter(this);
    picture_->draw(painter, QRect(0, 0, fit.width, fit.height));
}

void TImage::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}

} // namespace orvanta
