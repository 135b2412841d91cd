#pragma once

#include <cstddef>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace orvanta::test {

using Bytes = std::vector<unsigned char>;

/** One marker segment of a JPEG file; a scan's segment runs on to the end of its coded data. */
struct JpegSegment {
    unsigned char marker = 0;
    std::size_t offset = 0; // of the 0xFF
    std::size_t end = 0;    // one past the last byte
};

/** The file's segments after SOI, up to and including EOI; fails the test on a malformed file. */
std::vector<JpegSegment> jpegSegments(const Bytes& bytes);

/** Where a scan's coded data starts, after its header. */
std::size_t codedDataStart(const Bytes& bytes, const JpegSegment& scan);

/** The first segment with this marker; fails the test if there is none. */
JpegSegment firstSegment(const Bytes& bytes, unsigned char marker);

/** bytes with the frame header (SOF0 or SOF2) claiming width x height. */
Bytes withFrameSize(Bytes bytes, int width, int height);

/** A progressive file with its last scan repeated until it has scanCount scans. */
Bytes withScanCount(const Bytes& progressive, int scanCount);

/** A one-colour picture written as libjpeg writes CMYK (stored as given) in jpegSpace. */
Bytes cmykJpegBytes(int width, int height, const unsigned char (&cmyk)[4], J_COLOR_SPACE jpegSpace);

} // namespace orvanta::test
