/*
 * Makes the files the benchmarks work on: JPEGs, folders of empty files and small texts. The
 * writers take full paths, and ScratchTree supplies a folder for them, so it must outlive the use
 * of whatever is put there. A camera picture is computed from two waves and noise that restarts
 * from one seed on each call; a claiming picture is a small camera picture whose header is then
 * patched in place.
 */
#include "bench/Fixtures.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "support/JpegWriter.h"

namespace orvanta::bench {

namespace {

std::string temporaryBase()
{
    const char* base = std::getenv("TMPDIR");
    return base && *base ? base : "/tmp";
}

/** xorshift32: cheap, and the same fixture on every run. */
class Noise {
public:
    int next(int amplitude)
    {
        // The state starts nonzero and these shifts keep it so; from zero it would stay zero.
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        // Taken unsigned so that the remainder is never negative: an amplitude of 10 gives 0 to
        // 20, less 10, so -10 to 10.
        return static_cast<int>(state_ % static_cast<unsigned>(2 * amplitude + 1)) - amplitude;
    }

private:
    unsigned state_ = 2463534242u;
};

JSAMPLE clampSample(int value)
{
    return static_cast<JSAMPLE>(value < 0 ? 0 : value > 255 ? 255 : value);
}

/** Smooth waves along one side, so that neighbouring blocks differ as in a photograph. */
std::vector<int> waves(int length, int period)
{
    std::vector<int> values(static_cast<size_t>(length));
    // Each period climbs from -80 to 79, then drops back: with period 397, i = 396 gives 63360 /
    // 397 = 159, less 80.
    for (int i = 0; i < length; ++i)
        values[static_cast<size_t>(i)] = ((i % period) * 160 / period) - 80;
    return values;
}

} // namespace

ScratchTree::ScratchTree()
{
    std::string pattern = temporaryBase() + "/orvanta-bench-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so the pattern must be a writable string.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a folder under " + temporaryBase());
    path_ = pattern;
}

ScratchTree::~ScratchTree()
{
    // With an error code a failed removal is not thrown out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

long writeCameraJpeg(const std::string& path, int width, int height)
{
    const std::vector<int> across = waves(width, 397);
    const std::vector<int> down = waves(height, 283);
    Noise noise;
    const std::vector<unsigned char> bytes =
        test::compressJpeg({.width = width, .height = height}, [&](int y, JSAMPLE* row) {
            const int base = 128 + down[static_cast<size_t>(y)] / 2;
            for (int x = 0; x < width; ++x) {
                // One grain for all three channels varies the brightness; blue adds a second,
                // smaller draw of its own.
                const int grain = noise.next(10);
                JSAMPLE* pixel = &row[static_cast<size_t>(x) * 3];
                pixel[0] = clampSample(base + across[static_cast<size_t>(x)] / 2 + grain);
                pixel[1] = clampSample(base - across[static_cast<size_t>(x)] / 3 + grain);
                pixel[2] = clampSample(base + grain + noise.next(6));
            }
        });
    test::writeFile(path, bytes);
    return static_cast<long>(bytes.size());
}

long writeClaimingJpeg(const std::string& path, int width, int height)
{
    writeCameraJpeg(path, 48, 32);
    // Opening for both reading and writing keeps the content, where writing alone would empty the
    // file.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), {});
    // The baseline frame header: FF C0, length, precision, then height and width, big-endian.
    for (std::size_t at = 0; at + 8 < bytes.size(); ++at) {
        if (static_cast<unsigned char>(bytes[at]) == 0xFF &&
            static_cast<unsigned char>(bytes[at + 1]) == 0xC0) {
            // Two bytes a side, so only the low 16 bits count: 4000 becomes 0F A0.
            const char size[] = {char(height >> 8), char(height & 0xFF), char(width >> 8),
                                 char(width & 0xFF)};
            // Skips marker (2), length (2) and precision (1); the seek also lets the stream turn
            // from reading to writing.
            file.seekp(static_cast<std::streamoff>(at + 5));
            file.write(size, sizeof size);
            return static_cast<long>(bytes.size());
        }
    }
    throw std::runtime_error("no frame header in " + path);
}

void copyFile(const std::string& from, const std::string& to)
{
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

std::string makeListingFolder(const std::string& folder, int entries)
{
    std::filesystem::create_directory(folder);
    std::string lastJpeg;
    for (int i = 0; i < entries; ++i) {
        // Even entries are the JPEGs: of 5, the last is entry-4.jpg. With no entries the returned
        // path is empty.
        const bool jpeg = i % 2 == 0;
        const std::string path = folder + "/entry-" + std::to_string(i) + (jpeg ? ".jpg" : ".txt");
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            throw std::runtime_error("cannot create " + path);
        ::close(fd);
        if (jpeg)
            lastJpeg = path;
    }
    return lastJpeg;
}

void writeText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

} // namespace orvanta::bench
