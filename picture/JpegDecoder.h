#pragma once

#include <atomic>
#include <chrono>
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
 * One decoded picture has fewer pixels than this (at most 768 MiB of RGB held once decoded).
 * Every camera's picture is decoded at full size.
 */
inline constexpr std::uint64_t kPixelBudget = 1ull << 28;

/**
 * The most memory one decode takes while it runs: its pixels, and for a progressive or other
 * multi-scan file the whole picture's coefficients besides (64 two-byte coefficients for each
 * 8 x 8 block of each component, whatever the scale), with libjpeg's own buffers. The least
 * reduction that fits both this and kPixelBudget is taken; a file that fits at none is refused
 * before any pixel memory is taken. The largest progressive colour picture below kPixelBudget
 * (1.5 GiB of coefficients) fits at 1/2; every baseline file fits as kPixelBudget alone allows.
 * The coefficients of all decodes running at once come from this one total too
 * (CoefficientMemory): a second huge progressive decode waits for the first.
 */
inline constexpr std::uint64_t kDecodeMemory = 1792ull << 20;

/**
 * The coefficient work a multi-scan file may cost, in passes over every block of the picture:
 * the progressive scripts of cjpeg, jpegtran and ImageMagick make 4.7 to 6 (docs/benchmark.md).
 * Work is counted per scan, the blocks it covers plus kScanCost for its own set-up (some 2 us);
 * a picture is always allowed kMinScanWork (about 0.25 s), so that a small one's thousands of
 * scans are all decoded, as djpeg decodes them.
 */
inline constexpr std::uint64_t kWorkPasses = 16;
inline constexpr std::uint64_t kScanCost = 32;
inline constexpr std::uint64_t kMinScanWork = 1ull << 22;

struct JpegSize {
    int width = 0;
    int height = 0;
};

/** How much of the file a decode made into its pixels. */
enum class Extent {
    /** Every scan it holds (or up to the codec's failure). */
    Whole,
    /** A multi-scan file past its work budget: the scans before it, as libjpeg shows them. */
    UpToWorkBudget,
    /** Stopped by DecodeOptions::cancelled: no pixels. */
    Cancelled,
    /** Past DecodeOptions::cpuLimit: no pixels, and no failure of the file's. */
    GivenUp,
};

/** The coefficient work of a multi-scan decode, in blocks (see kWorkPasses). */
struct ScanWork {
    std::uint64_t blocks = 0;
    std::uint64_t budget = 0;
    int scans = 0;
};

/** What one decode gave: plain pixels, or the codec's failure, or both. */
struct Decoded {
    /** The rows decoded, RGB888 or Grayscale8; null when none was. */
    QImage pixels;
    /** The picture's pixels are `scale` times those of `pixels` on each side. */
    int scale = 1;
    /** "JPEG error #<n>" when the codec failed; the rows before the failure stay in pixels. */
    std::optional<std::string> failure;
    Extent extent = Extent::Whole;
    ScanWork work;
};

/**
 * The width and height that the header of a JPEG file claims, read without decoding. Throws
 * Failure("JPEG error #<n>") with libjpeg's message number when the header cannot be read.
 */
JpegSize readJpegSize(const PictureBytes& bytes);

/** 1, 2, 4 or 8: the smallest reduction at which a width x height picture stays below
 *  kPixelBudget pixels. */
int decodeScale(std::uint64_t width, std::uint64_t height);

/** What a decode's memory goes to, as a file's header tells it. */
struct DecodeCost {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    /** 1 for greyscale pixels, 3 for RGB. */
    int channels = 3;
    /** The whole-picture coefficient buffer: zero for a single-scan file. */
    std::uint64_t coefficientBytes = 0;
};

/** The smallest reduction at which the decode stays below kPixelBudget pixels and within
 *  `memory` bytes, or 0 when none does. */
int decodeScale(const DecodeCost& cost, std::uint64_t memory = kDecodeMemory);

/** The header's DecodeCost; throws Failure("JPEG error #<n>") as readJpegSize does. */
DecodeCost readDecodeCost(const PictureBytes& bytes);

struct DecodeOptions {
    /** 1, 2, 4 or 8; 0 picks decodeScale() of the header's DecodeCost. */
    int scale = 0;
    /** Checked while decoding; when it becomes true the decode stops with a failure and no
     *  pixels, whatever rows it had decoded. */
    const std::atomic<bool>* cancelled = nullptr;
    /** The decoding thread's CPU time past which it gives up (Extent::GivenUp); 0: never. */
    std::chrono::nanoseconds cpuLimit{0};
    /** In place of kDecodeMemory; for tests. */
    std::uint64_t memory = kDecodeMemory;
    /**
     * Whether a second thread faults the pixels' memory in ahead of the rows (PrefaultedPixels).
     * Not for a decode at nice 19: that thread, as low, holds the address space's lock while it
     * waits for a core, and every mapping the program makes meanwhile waits behind it.
     */
    bool prefaultPixels = true;
};

/**
 * Decodes a whole JPEG file with the floating-point inverse transform and block smoothing:
 * colour (CMYK and YCCK, stored inverted as Adobe writes them, converted) into RGB888,
 * greyscale into Grayscale8. Never throws; zero bytes fail with libjpeg's "empty input" error,
 * running out of data is only a warning.
 */
Decoded decodeJpeg(const PictureBytes& bytes, DecodeOptions options = {});

} // namespace orvanta
