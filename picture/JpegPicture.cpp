#include "picture/JpegPicture.h"

#include <algorithm>
#include <utility>

#include <QPainter>

#include "picture/DecodeJob.h"
#include "picture/PaintSampling.h"

namespace orvanta {

namespace {

JpegSize headerSize(const PictureBytes& bytes)
{
    return bytes.empty() ? JpegSize{} : readJpegSize(bytes);
}

// The part of target that the decoded rows cover: all of it, unless a failure cut the decode
// short, when the rows decoded keep their place at the top and the rest stays undrawn.
QSize coveredPart(const Decoded& decoded, const JpegSize& header, QSize target)
{
    if (decoded.pixels.isNull() || header.height <= 0)
        return {};
    const qint64 rows =
        std::min<qint64>(header.height, qint64(decoded.pixels.height()) * decoded.scale);
    return {target.width(), static_cast<int>(target.height() * rows / header.height)};
}

} // namespace

JpegPicture::JpegPicture(PictureBytes bytes)
    : JpegPicture(std::make_shared<const PictureBytes>(std::move(bytes)))
{
}

JpegPicture::JpegPicture(SharedBytes bytes)
    : JpegPicture(std::move(bytes), nullptr)
{
}

JpegPicture::JpegPicture(SharedBytes bytes, std::shared_ptr<DecodeJob> decoding)
    : decoding_(std::move(decoding))
    , bytes_(std::move(bytes))
    , header_(headerSize(*bytes_))
{
}

JpegPicture::~JpegPicture() = default;

int JpegPicture::width() const
{
    return header_.width;
}

int JpegPicture::height() const
{
    return header_.height;
}

void JpegPicture::decodeInBackground()
{
    if (!decoding_)
        decoding_ = std::make_shared<DecodeJob>(bytes_);
}

bool JpegPicture::isDecoded() const
{
    return decoding_ && decoding_->isFinished();
}

const Decoded& JpegPicture::decoded()
{
    decodeInBackground();
    return decoding_->result();
}

void JpegPicture::draw(QPainter& painter, const QRect& target) const
{
    if (!isDecoded() || target.isEmpty())
        return;
    const Decoded& decoded = decoding_->result();
    const QSize covered = coveredPart(decoded, header_, target.size());
    if (covered.isEmpty())
        return;
    // On a scaled screen the target covers more device pixels than logical ones; sampling
    // those keeps the picture as sharp as the screen allows.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    QImage sample = sampleForPainting(decoded.pixels, (QSizeF(covered) * ratio).toSize());
    sample.setDevicePixelRatio(ratio);
    painter.drawImage(target.topLeft(), sample);
}

} // namespace orvanta
