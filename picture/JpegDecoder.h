#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

namespace orvanta {

/** A picture file's bytes, as read from disk. */
using PictureBytes = std::vector<unsigned char>;
/** Bytes read once and then shared, read-only, by the window's thread and the workers. */
using SharedBytes = std::shared_ptr<const PictureBytes>;

/**
 * One decoded picture has fewer pixels than this. A picture with as many or more is decoded at
 * the largest of libjpeg's reduced scales (1/2, 1/4, 1/8) that stays below it, so that a small
 * file claiming a huge size cannot take the machine's memory (at most 768 MiB of RGB); 1/8
 * serves every size libjpeg accepts. Every camera's picture is decoded at full size.
 */
inline constexpr std::uint64_t kPixelBudget = 1ull << 28;

struct JpegSize {
    int width = 0;
    int height = 0;
};

/** What one decode gave: plain pixels, or the codec's failure, or both. */
struct Decoded {
    /** The rows decoded, RGB888 or Grayscale8; null when none was. */
    QImage pixels;
    /** The picture's pixels are `scale` times those of `pixels` on each side. */
    int scale = 1;
    /** "JPEG error #<n>" when the codec failed; the rows before the failure stay in pixels. */
    std::optional<std::string> failure;
};

/**
 * The width and height that the header of a JPEG file claims, read without decoding. Throws
 * Failure("JPEG error #<n>") with libjpeg's message number when the header cannot be read.
 */
JpegSize readJpegSize(const PictureBytes& bytes);

/** 1, 2, 4 or 8: the smallest reduction at which a width x height picture stays below
 *  kPixelBudget pixels. */
int decodeScale(std::uint64_t width, std::uint64_t height);

struct DecodeOptions {
    /** 1, 2, 4 or 8; 0 picks decodeScale() of the header's size. */
    int scale = 0;
    /** Checked while decoding; when it becomes true the decode stops with a failure and no
     *  pixels, whatever rows it had decoded. */
    const std::atomic<bool>* cancelled = nullptr;
};

/**
 * Decodes a whole JPEG file with the floating-point inverse transform and block smoothing:
 * colour (CMYK and YCCK, stored inverted as Adobe writes them, converted) into RGB888,
 * greyscale into Grayscale8. Never throws; zero bytes fail with libjpeg's "empty input" error,
 * running out of data is only a warning.
 */
Decoded decodeJpeg(const PictureBytes& bytes, DecodeOptions options = {});

} // namespace orvanta
