#pragma once

#include <string>
#include <vector>

#include <QColor>

namespace orvanta::test {

struct JpegOptions {
    int width = 64;
    int height = 48;
    QColor colour = QColor(200, 40, 40);
    bool greyscale = false;
    bool progressive = false;
    bool arithmetic = false;
    int quality = 90;
    /** When it holds four colours: the top-left, top-right, bottom-left and bottom-right
     *  quarters of the picture, in place of the one colour. */
    std::vector<QColor> quarters = {};
};

/** A JPEG file's bytes: a picture of one colour (or of four quarters), written with libjpeg. */
std::vector<unsigned char> jpegBytes(const JpegOptions& options = {});

/** Writes bytes to a path given as the file system's bytes; fails the test on error. */
void writeFile(const std::string& path, const std::vector<unsigned char>& bytes);
void writeFile(const std::string& path, const std::string& text);

/** Writes a JPEG file (see jpegBytes) and returns its path. */
std::string writeJpeg(const std::string& path, const JpegOptions& options = {});

} // namespace orvanta::test
