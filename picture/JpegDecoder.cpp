#include "picture/JpegDecoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio> // jpeglib.h uses FILE and size_t without including their headers
#include <utility>

#include <jerror.h>
#include <jpeglib.h>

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

/** libjpeg's progress hook, with what it checks: the scan count and a request to stop. */
struct Progress {
    jpeg_progress_mgr manager; // first, so that libjpeg's progress pointer also points here
    const std::atomic<bool>* cancelled = nullptr;
    bool stopped = false;
};

void watchProgress(j_common_ptr common)
{
    auto* progress = reinterpret_cast<Progress*>(common->progress);
    if (progress->cancelled && progress->cancelled->load(std::memory_order_relaxed)) {
        progress->stopped = true;
        ERREXIT(common, JERR_BAD_PROGRESSION);
    }
    if (common->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(common)->input_scan_number > kMaxScans)
        ERREXIT(common, JERR_BAD_PROGRESSION);
}

/** libjpeg's decompressor with its error trap and progress hook, destroyed however decoding
 *  ends. */
struct Decompressor {
    explicit Decompressor(const std::atomic<bool>* cancelled = nullptr)
    {
        info.err = jpeg_std_error(&trap.manager);
        trap.manager.error_exit = jumpToTrap;
        trap.manager.emit_message = dropWarning;
        trap.manager.output_message = dropOutput;
        progress.manager.progress_monitor = watchProgress;
        progress.cancelled = cancelled;
    }
    ~Decompressor() { jpeg_destroy_decompress(&info); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    std::string failure() const
    {
        if (progress.stopped)
            return "JPEG decoding cancelled";
        return "JPEG error #" + std::to_string(trap.manager.msg_code);
    }

    ErrorTrap trap{};
    Progress progress{};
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
    codec.info.progress = &codec.progress.manager;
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

void startDecoding(Decompressor& codec, int scale)
{
    if (scale == 0)
        scale = decodeScale(codec.info.image_width, codec.info.image_height);
    codec.info.scale_num = 1;
    codec.info.scale_denom = static_cast<unsigned int>(scale);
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

std::string tooLarge(std::uint64_t width, std::uint64_t height)
{
    return "JPEG picture too large to show (" + std::to_string(width) + " x " +
           std::to_string(height) + " pixels)";
}

QImage rowsSoFar(const QImage& image, JDIMENSION rows)
{
    if (rows == 0)
        return {};
    return image.copy(0, 0, image.width(), static_cast<int>(rows));
}

} // namespace

JpegSize readJpegSize(const PictureBytes& bytes)
{
    Decompressor codec;
    if (!survives(codec, [&] { openHeader(codec, bytes); }))
        throw Failure(codec.failure());
    return {static_cast<int>(codec.info.image_width), static_cast<int>(codec.info.image_height)};
}

int decodeScale(std::uint64_t width, std::uint64_t height)
{
    for (const std::uint64_t scale : {1u, 2u, 4u}) {
        const std::uint64_t scaledPixels =
            ((width + scale - 1) / scale) * ((height + scale - 1) / scale);
        if (scaledPixels < kPixelBudget)
            return static_cast<int>(scale);
    }
    return 8;
}

Decoded decodeJpeg(const PictureBytes& bytes, DecodeOptions options)
{
    Decompressor codec(options.cancelled);
    // After a failure, only what lives in the decompressor is sure to survive the jump back.
    if (!survives(codec, [&] {
            openHeader(codec, bytes);
            startDecoding(codec, options.scale);
        }))
        return {QImage(), static_cast<int>(std::max(1u, codec.info.scale_denom)), codec.failure()};

    const int scale = static_cast<int>(codec.info.scale_denom);
    const int width = static_cast<int>(codec.info.output_width);
    const int height = static_cast<int>(codec.info.output_height);
    QImage image =
        imageInLargePages(width, height,
                          codec.info.out_color_space == JCS_GRAYSCALE ? QImage::Format_Grayscale8
                                                                      : QImage::Format_RGB888);
    if (image.isNull())
        return {QImage(), scale, tooLarge(codec.info.image_width, codec.info.image_height)};
    PrefaultedPixels prefaulted(image);
    if (!survives(codec, [&] { readRows(codec, image); })) {
        // Nobody looks at a cancelled decode's rows; copying them would briefly hold the picture
        // twice, at the moment the user has already moved on to the next one.
        if (codec.progress.stopped)
            return {QImage(), scale, codec.failure()};
        return {rowsSoFar(image, codec.info.output_scanline), scale, codec.failure()};
    }
    return {std::move(image), scale, std::nullopt};
}

} // namespace orvanta
