#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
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

/** A text entry of an Exif directory: ASCII (type 2, stored with its NUL) or UNDEFINED (7). */
struct ExifText {
    std::uint16_t tag = 0;
    std::uint16_t type = 2;
    std::string value;
};

/** An UNDEFINED UserComment (0x9286) holding text under the "ASCII" character code. */
ExifText userComment(std::string_view text);

/** bytes with an Exif segment right after SOI: IFD0 with these entries, and an Exif IFD with
    `exifEntries` where there are any. */
Bytes withExif(const Bytes& jpeg, const std::vector<ExifText>& ifd0,
               const std::vector<ExifText>& exifEntries = {});

/** One IPTC dataset of record 2: 0x78 is the caption, 0x5A the city. */
struct IptcText {
    unsigned char dataset = 0;
    std::string value;
};

/** bytes with a Photoshop (APP13) segment of these IPTC datasets right after SOI. */
Bytes withIptc(const Bytes& jpeg, const std::vector<IptcText>& entries);

/** bytes with a comment (COM) segment holding text right after SOI. */
Bytes withComment(const Bytes& jpeg, std::string_view text);

} // namespace orvanta::test
