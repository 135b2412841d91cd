#include "picture/JpegPicture.h"

#include <csetjmp>
#include <cstdio> // jpeglib.h uses FILE and size_t without including their headers
#include <cstring>
#include <utility>

#include <QPainter>

#include <jerror.h>
#include <jpeglib.h>

#include "picture/PaintSampling.h"
#include "picture/PixelMemory.h"
#include "platform/Failure.h"

namespace orvanta {

namespace {

// Corrupt or hostile files must not be able to take the machine's memory or time: libjpeg's
// own buffers are capped, and so is the number of scans a progressive file may make it decode.
constexpr long kMaxCodecMemory = 1L << 30;
constexpr int kMaxScans = 1000;

struct ErrorTrap {
    jpeg_error_mgr manager; // first, so that libjpeg's err pointer also points at the trap
    std::jmp_buf jump;
};

[[noreturn]] void jumpToTrap(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorTrap*>(info->err)->jump, 1);
}

// Warnings (damaged data, a file cut short) still leave a picture worth showing.
void dropWarning(j_common_ptr, int) {}
void dropOutput(j_common_ptr) {}

void limitScans(j_common_ptr common)
{
    if (!common->is_decompressor)
        return;
    if (reinterpret_cast<j_decompress_ptr>(common)->input_scan_number > kMaxScans)
        ERREXIT(common, JERR_BAD_PROGRESSION);
}

/** libjpeg's decompressor with its error trap and scan limit, destroyed however decoding ends. */
struct Decompressor {
    Decompressor()
    {
        info.err = jpeg_std_error(&trap.manager);
        trap.manager.error_exit = jumpToTrap;
        trap.manager.emit_message = dropWarning;
        trap.manager.output_message = dropOutput;
        progress.progress_monitor = limitScans;
    }
    ~Decompressor() { jpeg_destroy_decompress(&info); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    Failure failure() const
    {
        return Failure("JPEG error #" + std::to_string(trap.manager.msg_code));
    }

    ErrorTrap trap{};
    jpeg_progress_mgr progress{};
    jpeg_decompress_struct info{};
};

// The only setjmp. libjpeg's errors longjmp back here past the frames of step and of libjpeg,
// so those frames hold only trivially destructible locals; whatever needs destroying belongs to
// the caller, above this frame. Returns false when libjpeg failed.
template <typename Step> bool survives(Decompressor& codec, const Step& step)
{
    if (setjmp(codec.trap.jump) != 0)
        return false;
    step();
    return true;
}

void openHeader(Decompressor& codec, const std::vector<unsigned char>& bytes)
{
    jpeg_create_decompress(&codec.info);
    codec.info.mem->max_memory_to_use = kMaxCodecMemory;
    codec.info.progress = &codec.progress;
    jpeg_mem_src(&codec.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&codec.info, TRUE);
}

J_COLOR_SPACE outputSpace(J_COLOR_SPACE stored)
{
    switch (stored) {
    case JCS_GRAYSCALE:
        return JCS_GRAYSCALE;
    case JCS_CMYK:
    case JCS_YCCK:
        return JCS_CMYK;
    default:
        return JCS_RGB;
    }
}

void startDecoding(Decompressor& codec)
{
    codec.info.out_color_space = outputSpace(codec.info.jpeg_color_space);
    codec.info.dct_method = JDCT_FLOAT;
    codec.info.do_block_smoothing = TRUE;
    jpeg_start_decompress(&codec.info);
}

// CMYK JPEGs are written the Adobe way, every channel inverted, so the stored values already are
// 255 - C and so on, and each colour is the product of its channel and the inverted black.
void invertedCmykToRgb(const JSAMPLE* cmyk, uchar* rgb, JDIMENSION width)
{
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        const int black = cmyk[3];
        rgb[0] = static_cast<uchar>(cmyk[0] * black / 255);
        rgb[1] = static_cast<uchar>(cmyk[1] * black / 255);
        rgb[2] = static_cast<uchar>(cmyk[2] * black / 255);
    }
}

// Colour and grey rows go straight into the image; only CMYK needs a row of its own, taken from
// libjpeg's pool so that it goes with the decompressor.
void readRows(Decompressor& codec, QImage& image)
{
    j_decompress_ptr info = &codec.info;
    const bool cmyk = info->out_color_space == JCS_CMYK;
    JSAMPARRAY cmykRow = cmyk ? info->mem->alloc_sarray(reinterpret_cast<j_common_ptr>(info),
                                                        JPOOL_IMAGE, info->output_width * 4, 1)
                              : nullptr;
    while (info->output_scanline < info->output_height) {
        uchar* line = image.scanLine(static_cast<int>(info->output_scanline));
        JSAMPROW row = cmyk ? cmykRow[0] : line;
        if (jpeg_read_scanlines(info, &row, 1) != 1)
            return;
        if (cmyk)
            invertedCmykToRgb(row, line, info->output_width);
    }
}

Failure tooLarge(std::uint64_t width, std::uint64_t height)
{
    return Failure("JPEG picture too large to show (" + std::to_string(width) + " x " +
                   std::to_string(height) + " pixels)");
}

QImage rowsSoFar(const QImage& image, JDIMENSION rows)
{
    if (rows == 0)
        return {};
    return image.copy(0, 0, image.width(), static_cast<int>(rows));
}

struct Decoding {
    QImage image;
    std::optional<Failure> failure;
};

Decoding decode(const std::vector<unsigned char>& bytes)
{
    Decompressor codec;
    if (!survives(codec, [&] {
            openHeader(codec, bytes);
            startDecoding(codec);
        }))
        return {QImage(), codec.failure()};

    const int width = static_cast<int>(codec.info.output_width);
    const int height = static_cast<int>(codec.info.output_height);
    QImage image =
        imageInLargePages(width, height,
                          codec.info.out_color_space == JCS_GRAYSCALE ? QImage::Format_Grayscale8
                                                                      : QImage::Format_RGB888);
    if (image.isNull())
        return {QImage(), tooLarge(width, height)};
    if (!survives(codec, [&] { readRows(codec, image); }))
        return {rowsSoFar(image, codec.info.output_scanline), codec.failure()};
    return {std::move(image), std::nullopt};
}

int sourceIndex(int targetIndex, int targetSide, int sourceSide)
{
    return static_cast<int>(static_cast<qint64>(targetIndex) * sourceSide / targetSide);
}

std::vector<int> sourceColumnOffsets(int targetWidth, int sourceWidth, int pixelBytes)
{
    std::vector<int> offsets(static_cast<size_t>(targetWidth));
    for (int x = 0; x < targetWidth; ++x)
        offsets[static_cast<size_t>(x)] = sourceIndex(x, targetWidth, sourceWidth) * pixelBytes;
    return offsets;
}

} // namespace

JpegPicture::JpegPicture(std::vector<unsigned char> bytes)
    : bytes_(std::move(bytes))
{
    if (bytes_.empty())
        return;
    Decompressor codec;
    if (!survives(codec, [&] { openHeader(codec, bytes_); }))
        throw codec.failure();
    const std::uint64_t width = codec.info.image_width;
    const std::uint64_t height = codec.info.image_height;
    if (width * height > kMaxPicturePixels)
        throw tooLarge(width, height);
    headerWidth_ = static_cast<int>(width);
    headerHeight_ = static_cast<int>(height);
}

int JpegPicture::width() const
{
    return decoded_ ? decoded_->width() : headerWidth_;
}

int JpegPicture::height() const
{
    return decoded_ ? decoded_->height() : headerHeight_;
}

const QImage& JpegPicture::decoded()
{
    if (!decoded_) {
        Decoding decoding = decode(bytes_);
        decoded_ = std::move(decoding.image);
        if (decoding.failure)
            throw *decoding.failure;
    }
    return *decoded_;
}

void JpegPicture::draw(QPainter& painter, const QRect& target)
{
    const QImage& picture = decoded();
    if (picture.isNull() || target.isEmpty())
        return;
    // On a scaled screen the target covers more device pixels than logical ones; sampling
    // those keeps the picture as sharp as the screen allows.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    QImage sample = sampleForPainting(picture, (QSizeF(target.size()) * ratio).toSize());
    sample.setDevicePixelRatio(ratio);
    painter.drawImage(target.topLeft(), sample);
}

QImage sampleByDropping(const QImage& source, QSize target)
{
    if (source.isNull() || target.isEmpty())
        return {};
    if (source.depth() % 8 != 0)
        return sampleByDropping(source.convertToFormat(QImage::Format_ARGB32), target);

    QImage result(target, source.format());
    if (result.isNull())
        return {};
    if (!source.colorTable().isEmpty())
        result.setColorTable(source.colorTable());
    const int pixelBytes = source.depth() / 8;
    const std::vector<int> offsets =
        sourceColumnOffsets(target.width(), source.width(), pixelBytes);
    for (int y = 0; y < target.height(); ++y) {
        const uchar* from = source.constScanLine(sourceIndex(y, target.height(), source.height()));
        uchar* to = result.scanLine(y);
        for (const int offset : offsets) {
            std::memcpy(to, from + offset, static_cast<size_t>(pixelBytes));
            to += pixelBytes;
        }
    }
    return result;
}

} // namespace orvanta
