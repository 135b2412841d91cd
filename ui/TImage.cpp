#include "ui/TImage.h"

#include <QMouseEvent>
#include <QPainter>

#include "picture/DecodeJob.h"
#include "picture/JpegPicture.h"
#include "ui/FitRule.h"
#include "wait/HandlerEdge.h"

namespace orvanta {

TImage::TImage(QWidget* parent)
    : QWidget(parent)
{
    // Not opaque: the parent's background shows where the picture does not reach.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

TImage::~TImage() = default;

void TImage::setPicture(std::shared_ptr<JpegPicture> picture)
{
    picture_ = std::move(picture);
    failureReported_ = false;
    if (picture_) {
        picture_->decodeInBackground();
        // A picture replaced meanwhile asks for a painting too, which does no harm.
        picture_->decoding()->whenFinished(this, [this] { update(); });
    }
    update();
}

QSize TImage::pictureSize() const
{
    return picture_ ? picture_->size() : QSize(0, 0);
}

bool TImage::isPictureDecoded() const
{
    return !picture_ || picture_->isDecoded();
}

void TImage::paintEvent(QPaintEvent*)
{
    // Painting never waits for a decode: the window keeps answering, and the decode asks for
    // a painting once the picture is there.
    if (!picture_ || !picture_->isDecoded())
        return;
    if (const auto& failure = picture_->decoded().failure; failure && !failureReported_) {
        failureReported_ = true;
        reportFailureLater(*failure);
    }
    const QSize size = picture_->size();
    const FitSize fit = fitRule(width(), height(), size.width(), size.height());
    QPainter painter(this);
    picture_->draw(painter, QRect(0, 0, fit.width, fit.height));
}

void TImage::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}

} // namespace orvanta
