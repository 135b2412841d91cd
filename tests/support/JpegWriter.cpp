#include "support/JpegWriter.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <jpeglib.h>

namespace orvanta::test {

namespace {

/** One row of the picture; `quarter` is 0 for the upper half, 2 for the lower one. */
std::vector<JSAMPLE> pictureRow(const JpegOptions& options, int quarter)
{
    const int components = options.greyscale ? 1 : 3;
    std::vector<JSAMPLE> row(static_cast<size_t>(options.width * components));
    for (int x = 0; x < options.width; ++x) {
        const bool right = x >= options.width / 2;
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

std::vector<unsigned char> jpegBytes(const JpegOptions& options)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);

    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);

    const int components = options.greyscale ? 1 : 3;
    cinfo.image_width = static_cast<JDIMENSION>(options.width);
    cinfo.image_height = static_cast<JDIMENSION>(options.height);
    cinfo.input_components = components;
    cinfo.in_color_space = options.greyscale ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, options.quality, TRUE);
    if (options.progressive)
        jpeg_simple_progression(&cinfo);
    cinfo.arith_code = options.arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&cinfo, TRUE);

    const std::vector<JSAMPLE> top = pictureRow(options, 0);
    const std::vector<JSAMPLE> bottom = pictureRow(options, 2);
    while (cinfo.next_scanline < cinfo.image_height) {
        const bool lowerHalf = cinfo.next_scanline >= cinfo.image_height / 2;
        JSAMPROW rows[] = {const_cast<JSAMPLE*>(lowerHalf ? bottom.data() : top.data())};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<unsigned char> bytes(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return bytes;
}

void writeFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << "cannot create " << path;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        ASSERT_GT(n, 0) << "cannot write " << path;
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
