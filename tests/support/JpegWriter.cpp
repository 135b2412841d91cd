/*
 * Makes JPEG files from scratch with libjpeg and writes them to disk. compressJpeg is the core: it
 * turns a JpegForm and a callback that fills rows into the bytes of a file. jpegBytes feeds it one
 * colour or four quarters, and refinementScans feeds it flat grey and then lengthens the result by
 * copying its last scan. writeJpeg joins jpegBytes with writeFile, which throws std::runtime_error
 * when the file cannot be created or written.
 */
#include "support/JpegWriter.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace orvanta::test {

namespace {

/** One row of the picture; `quarter` is 0 for the upper half, 2 for the lower one. */
std::vector<JSAMPLE> pictureRow(const JpegOptions& options, int quarter)
{
    const int components = options.greyscale ? 1 : 3;
    std::vector<JSAMPLE> row(static_cast<size_t>(options.width * components));
    for (int x = 0; x < options.width; ++x) {
        // For an odd width the middle column belongs to the right half: with width 5, x = 2 is
        // already right.
        const bool right = x >= options.width / 2;
        // The quarters are ordered upper left, upper right, lower left, lower right, so quarter 2
        // on the right reads index 3. Any other number of quarters falls back to the single
        // colour.
        const QColor colour = options.quarters.size() == 4
                                  ? options.quarters[static_cast<size_t>(quarter + (right ? 1 : 0))]
                                  : options.colour;
        if (options.greyscale) {
            row[x] = static_cast<JSAMPLE>(qGray(colour.rgb()));
        } else {
            row[x * 3] = static_cast<JSAMPLE>(colour.red());
            row[x * 3 + 1] = static_cast<JSAMPLE>(colour.green());
            row[x * 3 + 2] = static_cast<JSAMPLE>(colour.blue());
        }
    }
    return row;
}

} // namespace

std::vector<unsigned char> compressJpeg(const JpegForm& form, const JpegRowFiller& fillRow)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The standard error handler ends the process on a fatal libjpeg error, so there is no error
    // path to clean up below.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer, libjpeg allocates the memory and keeps buffer and size up to
    // date. Both are final only after jpeg_finish_compress.
    jpeg_mem_dest(&info, &buffer, &size);

    info.image_width = static_cast<JDIMENSION>(form.width);
    info.image_height = static_cast<JDIMENSION>(form.height);
    info.input_components = form.components;
    info.in_color_space = form.rowSpace;
    // Needs the input colour space set above and resets the other parameters, so every choice of
    // the form has to come after it.
    jpeg_set_defaults(&info);
    // Also sets the sampling factors anew, so it must come before they are changed below.
    if (form.fileSpace != JCS_UNKNOWN)
        jpeg_set_colorspace(&info, form.fileSpace);
    jpeg_set_quality(&info, form.quality, TRUE);
    // For YCbCr the default is 2x2 luma over 1x1 chroma; making luma 1x1 as well keeps chroma at
    // full resolution.
    if (!form.halfChroma)
        info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 1;
    if (form.progressive && form.scans.empty())
        jpeg_simple_progression(&info);
    if (form.progressive && !form.scans.empty()) {
        // libjpeg keeps only the pointer, so form.scans must stay alive and unchanged until
        // compression has finished.
        info.scan_info = form.scans.data();
        info.num_scans = static_cast<int>(form.scans.size());
    }
    info.arith_code = form.arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&info, TRUE);

    std::vector<JSAMPLE> row(static_cast<std::size_t>(form.width) * form.components);
    // jpeg_write_scanlines advances next_scanline, which ends the loop. One buffer serves all
    // rows, so fillRow has to set every sample or the previous row shows through.
    while (info.next_scanline < info.image_height) {
        fillRow(static_cast<int>(info.next_scanline), row.data());
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    // jpeg_destroy_compress does not free the memory destination's buffer; the bytes are copied
    // out first and the buffer is freed separately.
    std::vector<unsigned char> bytes(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return bytes;
}

std::vector<unsigned char> jpegBytes(const JpegOptions& options)
{
    const std::vector<JSAMPLE> top = pictureRow(options, 0);
    const std::vector<JSAMPLE> bottom = pictureRow(options, 2);
    const JpegForm form{.width = options.width,
                        .height = options.height,
                        .components = options.greyscale ? 1 : 3,
                        .rowSpace = options.greyscale ? JCS_GRAYSCALE : JCS_RGB,
                        .quality = options.quality,
                        .progressive = options.progressive,
                        .arithmetic = options.arithmetic,
                        .halfChroma = options.halfChroma};
    return compressJpeg(form, [&](int y, JSAMPLE* row) {
        const std::vector<JSAMPLE>& half = y >= options.height / 2 ? bottom : top;
        std::memcpy(row, half.data(), half.size());
    });
}

std::vector<unsigned char> refinementScans(int width, int height, int scanCount)
{
    // Three scans: the DC coefficient, the AC coefficients 1 to 63 without their lowest bit, and
    // that bit as a refinement. The last is the one repeated. Samples of 128 become zero after
    // JPEG's level shift, so the coded data stays small.
    const JpegForm form{
        .width = width,
        .height = height,
        .components = 1,
        .rowSpace = JCS_GRAYSCALE,
        .progressive = true,
        .scans = {{1, {0}, 0, 0, 0, 0}, {1, {0}, 1, 63, 0, 1}, {1, {0}, 1, 63, 1, 0}}};
    const std::vector<unsigned char> written = compressJpeg(
        form, [&](int, JSAMPLE* row) { std::memset(row, 128, static_cast<std::size_t>(width)); });
    // The last scan runs from its marker to the end-of-image marker; coded data never holds
    // 0xFF 0xDA, as every 0xFF in it is followed by a zero or a restart marker.
    const auto end = written.end() - 2;
    // Searches backwards from the end-of-image marker, so the first hit is the last scan; `last`
    // stops on the 0xDA, one past the 0xFF.
    std::size_t last = written.size() - 2;
    while (last > 0 && !(written[last - 1] == 0xFF && written[last] == 0xDA))
        --last;
    const auto scan = written.begin() + static_cast<long>(last - 1);
    std::vector<unsigned char> bytes(written.begin(), end);
    // Three scans are already there: a scanCount of 5 adds two copies, and 3 or less adds none.
    for (int n = 3; n < scanCount; ++n)
        bytes.insert(bytes.end(), scan, end);
    bytes.insert(bytes.end(), end, written.end());
    return bytes;
}

void writeFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create " + path);
    size_t done = 0;
    while (done < bytes.size()) {
        // write may take only part of the bytes, so the loop continues from what is done. Empty
        // input skips it and leaves an empty file.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ::close(fd);
            throw std::runtime_error("cannot write " + path);
        }
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}

void writeFile(const std::string& path, const std::string& text)
{
    writeFile(path, std::vector<unsigned char>(text.begin(), text.end()));
}

std::string writeJpeg(const std::string& path, const JpegOptions& options)
{
    writeFile(path, jpegBytes(options));
    return path;
}

} // namespace orvanta::test
