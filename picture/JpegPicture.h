#pragma once

#include <memory>

#include <QImage>
#include <QRect>
#include <QSize>

#include "picture/JpegDecoder.h"

class QPainter;

namespace orvanta {

class DecodeJob;

/**
 * A JPEG file held as its bytes: loading reads only the header, and the pixels are decoded on
 * the picture workers once asked for. Pictures made from the same bytes may share one decode.
 * Only the window's thread uses the object itself.
 */
class JpegPicture {
public:
    /**
     * Takes a whole file's bytes and reads only the header for the size; zero bytes give 0 x 0
     * without reading a header. Throws Failure("JPEG error #<n>") when the header cannot be
     * read, before any pixel memory is taken.
     */
    explicit JpegPicture(PictureBytes bytes);
    explicit JpegPicture(SharedBytes bytes);
    /** As above, for bytes that `decoding` decodes or has decoded already; it is shared. */
    JpegPicture(SharedBytes bytes, std::shared_ptr<DecodeJob> decoding);
    ~JpegPicture();

    JpegPicture(const JpegPicture&) = delete;
    JpegPicture& operator=(const JpegPicture&) = delete;

    /**
     * The picture's size: the header's, however it is decoded (at a reduced scale, or cut short
     * by a failure), so that the picture takes the same place whenever its decode finishes.
     */
    int width() const;
    int height() const;
    QSize size() const { return {width(), height()}; }

    const SharedBytes& bytes() const { return bytes_; }
    /** The decode that makes the pixels; null until one was started. */
    const std::shared_ptr<DecodeJob>& decoding() const { return decoding_; }

    /** Starts decoding on the picture workers, unless a decode has started already. */
    void decodeInBackground();
    bool isDecoded() const;
    /** Starts the decode if needed and waits for it. */
    const Decoded& decoded();

    /**
     * Draws the decoded picture scaled into target by dropping rows and columns (see
     * sampleByDropping in picture/PaintSampling.h), sampled from the pixels decoded, whatever
     * their scale. Rows decoded before a failure keep their place at the top of target. Draws
     * nothing while the picture is not decoded, or when nothing could be decoded.
     */
    void draw(QPainter& painter, const QRect& target) const;

private:
    // Goes last, so that the decode gives its memory's room back once the bytes are gone too.
    std::shared_ptr<DecodeJob> decoding_;
    SharedBytes bytes_;
    JpegSize header_;
};

} // namespace orvanta
