#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QRect>
#include <QSize>

class QPainter;

namespace orvanta {

/** The largest width * height a picture may claim; a larger one is refused at load. */
inline constexpr std::uint64_t kMaxPicturePixels = 1ull << 30;

/**
 * A JPEG file held as its bytes: loading reads only the header, the pixels are decoded the first
 * time they are needed. Failures are orvanta::Failure: "JPEG error #<n>" with libjpeg's message
 * number, or "JPEG picture too large to show (<w> x <h> pixels)".
 */
class JpegPicture {
public:
    /**
     * Takes a whole file's bytes and reads only the header for the size; zero bytes give 0 x 0
     * without reading a header. Throws on a codec error in the header, and on a header whose
     * width * height exceeds kMaxPicturePixels, before any pixel memory is taken.
     */
    explicit JpegPicture(std::vector<unsigned char> bytes);

    /** The header's size until decoded, then the decoded image's. */
    int width() const;
    int height() const;

    /**
     * The picture at full size: RGB888 for colour (CMYK and YCCK, stored inverted as Adobe
     * writes them, are converted to RGB), Grayscale8 for greyscale. Decodes on the first call;
     * a codec error is thrown once, on that call, and the rows decoded before it are kept (a
     * null image if none), which every later call returns without throwing. Zero bytes fail
     * with libjpeg's "empty input" error. Running out of data is only a warning.
     */
    const QImage& decoded();

    /**
     * Draws the decoded picture scaled into target with sampleByDropping, decoding first if
     * needed (and so may throw as decoded() does). A null picture draws nothing.
     */
    void draw(QPainter& painter, const QRect& target);

private:
    std::vector<unsigned char> bytes_;
    int headerWidth_ = 0;
    int headerHeight_ = 0;
    std::optional<QImage> decoded_;
};

/**
 * source scaled to target by dropping rows and columns (nearest neighbour, no blending): target
 * column x shows source column (x * sourceWidth) / targetWidth, rows alike, so the cost follows
 * the target's size. A null source or an empty target gives a null image.
 */
QImage sampleByDropping(const QImage& source, QSize target);

} // namespace orvanta
