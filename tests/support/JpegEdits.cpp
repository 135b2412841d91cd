/*
 * Cuts a JPEG file's bytes into marker segments and uses their offsets to make altered files for
 * tests. jpegSegments does the walk; firstSegment, withFrameSize and withScanCount search its
 * list, and the edits are made on copies. cmykJpegBytes stands apart: it compresses a new picture
 * through compressJpeg.
 */
#include "support/JpegEdits.h"

#include "support/JpegWriter.h"

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

namespace orvanta::test {

namespace {

constexpr unsigned char kStartOfScan = 0xDA;
constexpr unsigned char kEndOfImage = 0xD9;

bool isRestartMarker(unsigned char marker)
{
    return marker >= 0xD0 && marker <= 0xD7;
}

// Coded data ends at the first 0xFF that is neither a stuffed zero nor a restart marker.
std::size_t endOfCodedData(const Bytes& bytes, std::size_t from)
{
    // FF 00 stands for a data byte FF, so it does not end the scan: for 12 FF 00 34 FF D9 the
    // result is index 4. When no ending marker follows, the data runs to the end of bytes.
    for (std::size_t i = from; i + 1 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] != 0x00 && !isRestartMarker(bytes[i + 1]))
            return i;
    }
    return bytes.size();
}

} // namespace

std::vector<JpegSegment> jpegSegments(const Bytes& bytes)
{
    std::vector<JpegSegment> segments;
    EXPECT_TRUE(bytes.size() >= 4 && bytes[0] == 0xFF && bytes[1] == 0xD8) << "no SOI";
    std::size_t at = 2;
    while (at + 1 < bytes.size()) {
        EXPECT_EQ(bytes[at], 0xFF) << "no marker at " << at;
        if (bytes[at] != 0xFF)
            break;
        const unsigned char marker = bytes[at + 1];
        if (marker == kEndOfImage) {
            segments.push_back({marker, at, at + 2});
            break;
        }
        // codedDataStart looks only at the offset and the length field, so it gives the end of any
        // segment that has a length, and the 0 passed as the end is not read. A scan's length
        // covers its header alone, hence the search that follows.
        JpegSegment segment{marker, at, codedDataStart(bytes, {marker, at, 0})};
        if (marker == kStartOfScan)
            segment.end = endOfCodedData(bytes, segment.end);
        segments.push_back(segment);
        at = segment.end;
    }
    return segments;
}

std::size_t codedDataStart(const Bytes& bytes, const JpegSegment& scan)
{
    // The length is big-endian and counts its own two bytes but not the marker: offset 20 with
    // length bytes 00 0C gives 20 + 2 + 12 = 34.
    return scan.offset + 2 + (std::size_t{bytes[scan.offset + 2]} << 8 | bytes[scan.offset + 3]);
}

JpegSegment firstSegment(const Bytes& bytes, unsigned char marker)
{
    for (const JpegSegment& segment : jpegSegments(bytes)) {
        if (segment.marker == marker)
            return segment;
    }
    ADD_FAILURE() << "no marker 0xFF" << std::hex << int{marker};
    return {};
}

Bytes withFrameSize(Bytes bytes, int width, int height)
{
    for (const JpegSegment& segment : jpegSegments(bytes)) {
        if (segment.marker != 0xC0 && segment.marker != 0xC2)
            continue;
        // FF Cn, length (2), precision (1), height (2), width (2)
        bytes[segment.offset + 5] = static_cast<unsigned char>(height >> 8);
        // High byte first: a height of 600 is stored as 02 58. Only the header changes, the coded
        // data stays as it was.
        bytes[segment.offset + 6] = static_cast<unsigned char>(height & 0xFF);
        bytes[segment.offset + 7] = static_cast<unsigned char>(width >> 8);
        bytes[segment.offset + 8] = static_cast<unsigned char>(width & 0xFF);
        return bytes;
    }
    ADD_FAILURE() << "no frame header";
    return bytes;
}

Bytes withScanCount(const Bytes& progressive, int scanCount)
{
    const std::vector<JpegSegment> segments = jpegSegments(progressive);
    std::vector<JpegSegment> scans;
    for (const JpegSegment& segment : segments) {
        if (segment.marker == kStartOfScan)
            scans.push_back(segment);
    }
    EXPECT_FALSE(scans.empty());
    EXPECT_LE(static_cast<int>(scans.size()), scanCount);
    if (scans.empty())
        return progressive;

    // The copies, header and coded data together, go in before whatever follows the last scan, so
    // EOI stays at the end. With 10 scans and a scanCount of 12, the loop runs for n = 10 and 11.
    const JpegSegment last = scans.back();
    Bytes result(progressive.begin(), progressive.begin() + static_cast<long>(last.end));
    for (int n = static_cast<int>(scans.size()); n < scanCount; ++n)
        result.insert(result.end(), progressive.begin() + static_cast<long>(last.offset),
                      progressive.begin() + static_cast<long>(last.end));
    result.insert(result.end(), progressive.begin() + static_cast<long>(last.end),
                  progressive.end());
    return result;
}

Bytes cmykJpegBytes(int width, int height, const unsigned char (&cmyk)[4], J_COLOR_SPACE jpegSpace)
{
    const JpegForm form{.width = width,
                        .height = height,
                        .components = 4,
                        .rowSpace = JCS_CMYK,
                        .fileSpace = jpegSpace,
                        .quality = 95};
    return compressJpeg(form, [&](int, JSAMPLE* row) {
        for (int i = 0; i < width * 4; ++i)
            row[i] = cmyk[i % 4];
    });
}

} // namespace orvanta::test
