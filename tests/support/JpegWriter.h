#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <QColor>

#include <jpeglib.h>

namespace orvanta::test {

/** What libjpeg is told of a picture before its rows. */
struct JpegForm {
    int width = 64;
    int height = 48;
    /** Samples a pixel in the rows given: 1 with JCS_GRAYSCALE, 3 with JCS_RGB, 4 with JCS_CMYK. */
    int components = 3;
    J_COLOR_SPACE rowSpace = JCS_RGB;
    /** The file's colour space; JCS_UNKNOWN leaves it to libjpeg's defaults for rowSpace. */
    J_COLOR_SPACE fileSpace = JCS_UNKNOWN;
    int quality = 90;
    bool progressive = false;
    bool arithmetic = false;
    /** libjpeg's default 2x2 luma sampling (4:2:0); false writes every component 1x1 (4:4:4). */
    bool halfChroma = true;
    /** With progressive: these scans in place of libjpeg's simple progression. */
    std::vector<jpeg_scan_info> scans = {};
};

/** Fills row `y` of the picture, width x components samples, called for each row in turn. */
using JpegRowFiller = std::function<void(int y, JSAMPLE* row)>;

/** A JPEG file's bytes, compressed by libjpeg from the rows `fillRow` gives. */
std::vector<unsigned char> compressJpeg(const JpegForm& form, const JpegRowFiller& fillRow);

struct JpegOptions {
    int width = 64;
    int height = 48;
    QColor colour = QColor(200, 40, 40);
    bool greyscale = false;
    bool progressive = false;
    bool arithmetic = false;
    bool halfChroma = true;
    int quality = 90;
    /** When it holds four colours: the top-left, top-right, bottom-left and bottom-right
     *  quarters of the picture, in place of the one colour. */
    std::vector<QColor> quarters = {};
};

/** A JPEG file's bytes: a picture of one colour (or of four quarters), written with libjpeg. */
std::vector<unsigned char> jpegBytes(const JpegOptions& options = {});

/**
 * A one-grey progressive picture whose work grows with its scans and not its bytes: its DC, its
 * AC at half precision, then refinements of every AC coefficient until it has scanCount scans,
 * each an end-of-band run over the whole picture.
 */
std::vector<unsigned char> refinementScans(int width, int height, int scanCount);

/** Writes bytes to a path given as the file system's bytes; throws when it cannot. */
void writeFile(const std::string& path, const std::vector<unsigned char>& bytes);
void writeFile(const std::string& path, const std::string& text);

/** Writes a JPEG file (see jpegBytes) and returns its path. */
std::string writeJpeg(const std::string& path, const JpegOptions& options = {});

} // namespace orvanta::test
