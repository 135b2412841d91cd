#include "picture/JpegDecoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio> // jpeglib.h uses FILE and size_t without including their headers
#include <ctime>
#include <utility>

#include <jerror.h>
#include <jpeglib.h>

#include "picture/PixelMemory.h"
#include "platform/Failure.h"

namespace orvanta {

namespace {

// What a multi-scan file keeps of each block while it is decoded: 64 two-byte coefficients.
constexpr std::uint64_t kBlockBytes = sizeof(JBLOCK);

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

std::chrono::nanoseconds threadCpuTime()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

/** libjpeg's progress hook, with what it checks: a request to stop, the time given. */
struct Progress {
    enum class Stop { No, Cancelled, GivenUp };

    jpeg_progress_mgr manager; // first, so that libjpeg's progress pointer also points here
    const std::atomic<bool>* cancelled = nullptr;
    std::chrono::nanoseconds cpuEnd{0};
    Stop stop = Stop::No;
};

void watchProgress(j_common_ptr common)
{
    auto* progress = reinterpret_cast<Progress*>(common->progress);
    if (progress->cancelled && progress->cancelled->load(std::memory_order_relaxed))
        progress->stop = Progress::Stop::Cancelled;
    else if (progress->cpuEnd.count() != 0 && threadCpuTime() > progress->cpuEnd)
        progress->stop = Progress::Stop::GivenUp;
    if (progress->stop != Progress::Stop::No)
        ERREXIT(common, JERR_BAD_PROGRESSION);
}

/** libjpeg's decompressor with its error trap and progress hook, destroyed however decoding
 *  ends. */
struct Decompressor {
    explicit Decompressor(const std::atomic<bool>* cancelled = nullptr,
                          std::chrono::nanoseconds cpuLimit = {})
    {
        info.err = jpeg_std_error(&trap.manager);
        trap.manager.error_exit = jumpToTrap;
        trap.manager.emit_message = dropWarning;
        trap.manager.output_message = dropOutput;
        progress.manager.progress_monitor = watchProgress;
        progress.cancelled = cancelled;
        if (cpuLimit.count() != 0)
            progress.cpuEnd = threadCpuTime() + cpuLimit;
    }
    ~Decompressor() { jpeg_destroy_decompress(&info); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    std::string failure() const
    {
        switch (progress.stop) {
        case Progress::Stop::Cancelled:
            return "JPEG decoding cancelled";
        case Progress::Stop::GivenUp:
            return "JPEG decoding given up";
        case Progress::Stop::No:
            break;
        }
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

DecodeCost costOf(jpeg_decompress_struct& info)
{
    DecodeCost cost{info.image_width, info.image_height,
                    info.jpeg_color_space == JCS_GRAYSCALE ? 1 : 3, 0};
    if (!jpeg_has_multiple_scans(&info))
        return cost;
    // As libjpeg sizes each component's array: whole MCUs' worth of blocks.
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        const auto roundUp = [](std::uint64_t n, std::uint64_t to) {
            return (n + to - 1) / to * to;
        };
        cost.coefficientBytes += roundUp(component.width_in_blocks,
                                         static_cast<std::uint64_t>(component.h_samp_factor)) *
                                 roundUp(component.height_in_blocks,
                                         static_cast<std::uint64_t>(component.v_samp_factor)) *
                                 kBlockBytes;
    }
    return cost;
}

std::uint64_t outputBytes(const DecodeCost& cost, std::uint64_t scale)
{
    return ((cost.width + scale - 1) / scale) * ((cost.height + scale - 1) / scale) *
           static_cast<std::uint64_t>(cost.channels);
}

std::uint64_t allBlocks(const jpeg_decompress_struct& info)
{
    std::uint64_t blocks = 0;
    for (int c = 0; c < info.num_components; ++c)
        blocks +=
            std::uint64_t{info.comp_info[c].width_in_blocks} * info.comp_info[c].height_in_blocks;
    return blocks;
}

// Returns false, taking nothing, when the picture fits in memory at no scale.
bool startDecoding(Decompressor& codec, const DecodeOptions& options)
{
    const DecodeCost cost = costOf(codec.info);
    const int scale = options.scale != 0 ? options.scale : decodeScale(cost, options.memory);
    if (scale == 0)
        return false;
    codec.info.scale_num = 1;
    codec.info.scale_denom = static_cast<unsigned int>(scale);
    codec.info.out_color_space = outputSpace(codec.info.jpeg_color_space);
    codec.info.dct_method = JDCT_FLOAT;
    codec.info.do_block_smoothing = TRUE;
    // libjpeg's own count of what it allocates holds it to the same bound.
    const std::uint64_t pixels = outputBytes(cost, static_cast<std::uint64_t>(scale));
    codec.info.mem->max_memory_to_use =
        static_cast<long>(options.memory > pixels ? options.memory - pixels : 0);
    // Scan by scan, so that the work can be counted and stopped at a scan's end.
    codec.info.buffered_image = jpeg_has_multiple_scans(&codec.info);
    jpeg_start_decompress(&codec.info);
    return true;
}

// Reads scans into the coefficient buffer until the file ends or the next scan would pass the
// budget; returns the last scan read whole. The first scan's header came with the file's.
int readScans(Decompressor& codec, ScanWork& work, Extent& extent)
{
    j_decompress_ptr info = &codec.info;
    int read = JPEG_REACHED_SOS;
    for (;;) {
        watchProgress(reinterpret_cast<j_common_ptr>(info));
        if (read == JPEG_REACHED_SOS) {
            const std::uint64_t blocks =
                std::uint64_t{info->MCUs_per_row} * info->MCU_rows_in_scan * info->blocks_in_MCU +
                kScanCost;
            if (work.blocks + blocks > work.budget) {
                extent = Extent::UpToWorkBudget;
                return info->input_scan_number - 1;
            }
            work.blocks += blocks;
            work.scans = info->input_scan_number;
        }
        read = jpeg_consume_input(info);
        if (read == JPEG_REACHED_EOI || read == JPEG_SUSPENDED)
            return info->input_scan_number;
    }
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
void readRows(Decompressor& codec, QImage& image, ScanWork& work, Extent& extent)
{
    j_decompress_ptr info = &codec.info;
    if (info->buffered_image)
        jpeg_start_output(info, readScans(codec, work, extent));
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
    if (info->buffered_image)
        jpeg_finish_output(info);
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

Extent extentOf(Progress::Stop stop)
{
    switch (stop) {
    case Progress::Stop::Cancelled:
        return Extent::Cancelled;
    case Progress::Stop::GivenUp:
        return Extent::GivenUp;
    case Progress::Stop::No:
        break;
    }
    return Extent::Whole;
}

Decoded failed(const Decompressor& codec, QImage rows, ScanWork work = {})
{
    return {std::move(rows), static_cast<int>(std::max(1u, codec.info.scale_denom)),
            codec.failure(), extentOf(codec.progress.stop), work};
}

} // namespace

JpegSize readJpegSize(const PictureBytes& bytes)
{
    Decompressor codec;
    if (!survives(codec, [&] { openHeader(codec, bytes); }))
        throw Failure(codec.failure());
    return {static_cast<int>(codec.info.image_width), static_cast<int>(codec.info.image_height)};
}

DecodeCost readDecodeCost(const PictureBytes& bytes)
{
    Decompressor codec;
    if (!survives(codec, [&] { openHeader(codec, bytes); }))
        throw Failure(codec.failure());
    return costOf(codec.info);
}

int decodeScale(const DecodeCost& cost, std::uint64_t memory)
{
    for (int scale = decodeScale(cost.width, cost.height); scale <= 8; scale *= 2) {
        if (cost.coefficientBytes + outputBytes(cost, static_cast<std::uint64_t>(scale)) <= memory)
            return scale;
    }
    return 0;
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
    Decompressor codec(options.cancelled, options.cpuLimit);
    // After a failure, only what lives in the decompressor is sure to survive the jump back.
    bool fits = true;
    if (!survives(codec, [&] {
            openHeader(codec, bytes);
            fits = startDecoding(codec, options);
        }))
        return failed(codec, QImage());
    if (!fits)
        return {QImage(), 1, tooLarge(codec.info.image_width, codec.info.image_height), {}, {}};

    const int scale = static_cast<int>(codec.info.scale_denom);
    const int width = static_cast<int>(codec.info.output_width);
    const int height = static_cast<int>(codec.info.output_height);
    QImage image =
        imageInLargePages(width, height,
                          codec.info.out_color_space == JCS_GRAYSCALE ? QImage::Format_Grayscale8
                                                                      : QImage::Format_RGB888);
    if (image.isNull())
        return {QImage(), scale, tooLarge(codec.info.image_width, codec.info.image_height), {}, {}};
    std::optional<PrefaultedPixels> prefaulted;
    if (options.prefaultPixels)
        prefaulted.emplace(image);
    ScanWork work{0, std::max(kWorkPasses * allBlocks(codec.info), kMinScanWork), 0};
    Extent extent = Extent::Whole;
    if (!survives(codec, [&] { readRows(codec, image, work, extent); })) {
        // Nobody looks at a cancelled decode's rows; copying them would briefly hold the picture
        // twice, at the moment the user has already moved on to the next one.
        if (codec.progress.stop != Progress::Stop::No)
            return failed(codec, QImage(), work);
        return failed(codec, rowsSoFar(image, codec.info.output_scanline), work);
    }
    return {std::move(image), scale, std::nullopt, extent, work};
}

} // namespace orvanta
