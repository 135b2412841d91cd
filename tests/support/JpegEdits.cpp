/*
 * Takes JPEG files apart in memory and builds changed copies: another claimed size, more scans,
 * added metadata. jpegSegments walks the markers and yields byte ranges, which firstSegment,
 * withFrameSize and withScanCount then work from. The metadata functions each build a payload and
 * hand it to withSegmentAfterStart, which places it directly behind SOI. Malformed input is
 * reported through non-fatal gtest checks, so a function goes on after a failed check and still
 * returns a value.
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
    // The bound i + 1 keeps the look at the following byte inside the file. In FF 00 the zero is
    // stuffing and in FF D3 the marker is a restart, so both are passed over; FF C4 ends the scan.
    for (std::size_t i = from; i + 1 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] != 0x00 && !isRestartMarker(bytes[i + 1]))
            return i;
    }
    // Without a closing marker the scan takes the rest of the file, which also ends the walk in
    // jpegSegments.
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
        // EXPECT_EQ does not leave the function, so the loop must stop by itself: without a marker
        // here there is no length field to step by.
        if (bytes[at] != 0xFF)
            break;
        const unsigned char marker = bytes[at + 1];
        // EOI has no length field, so it is handled before codedDataStart would read one. Bytes
        // after it are not looked at.
        if (marker == kEndOfImage) {
            segments.push_back({marker, at, at + 2});
            break;
        }
        // The temporary segment only carries the offset, the one field codedDataStart reads. For
        // segments other than scans the position after the header is already the end.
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
    // The big-endian length counts its own two bytes but not the marker's. A scan at offset 100
    // with length bytes 00 0C has its coded data at 100 + 2 + 12 = 114.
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
    // Works on its own copy of the bytes and changes only the first frame header found. The coded
    // data stays as it was, so the claimed size and the real one may differ. A height of 300 is
    // stored big-endian as 01 2C; each side has 16 bits.
    for (const JpegSegment& segment : jpegSegments(bytes)) {
        if (segment.marker != 0xC0 && segment.marker != 0xC2)
            continue;
        // FF Cn, length (2), precision (1), height (2), width (2)
        bytes[segment.offset + 5] = static_cast<unsigned char>(height >> 8);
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

    const JpegSegment last = scans.back();
    // Keeps everything up to the end of the last scan, including tables between the scans. The
    // copies that follow start at the scan's own marker and rely on the tables already defined.
    // With 10 scans and a scanCount of 12 the loop runs for n = 10 and 11 and adds two copies;
    // what followed the last scan, such as EOI, then closes the file.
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
    // The row holds four samples a pixel, so i % 4 picks the ink for each position.
    return compressJpeg(form, [&](int, JSAMPLE* row) {
        for (int i = 0; i < width * 4; ++i)
            row[i] = cmyk[i % 4];
    });
}

namespace {

void putLittle(Bytes& bytes, std::size_t at, std::uint32_t value, int size)
{
    // Overwrites bytes that must already exist, lowest first: 42 in two bytes becomes 2A 00.
    for (int i = 0; i < size; ++i)
        bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

/** The entry's stored bytes: an ASCII value ends in its NUL. */
std::string storedValue(const ExifText& entry)
{
    return entry.type == 2 ? entry.value + '\0' : entry.value;
}

/** Writes a directory at `at` of tiff (room already made) with its values at the end. */
void writeDirectory(Bytes& tiff, std::size_t at, const std::vector<ExifText>& entries,
                    std::uint32_t exifPointer)
{
    // The pointer to the Exif directory is an entry too and must be in the count. Zero can mean
    // "no pointer" because offset 0 holds the TIFF header.
    const std::size_t count = entries.size() + (exifPointer != 0 ? 1 : 0);
    putLittle(tiff, at, static_cast<std::uint32_t>(count), 2);
    std::size_t entry = at + 2;
    for (const ExifText& text : entries) {
        const std::string value = storedValue(text);
        putLittle(tiff, entry, text.tag, 2);
        putLittle(tiff, entry + 2, text.type, 2);
        // Types 2 and 7 have one byte per unit, so the unit count equals the byte count.
        putLittle(tiff, entry + 4, static_cast<std::uint32_t>(value.size()), 4);
        // An entry has only four bytes for its value. "abc" with its NUL just fits and is stored
        // in place; "abcd" takes five bytes and goes to the end, with its offset here.
        if (value.size() <= 4) {
            for (std::size_t i = 0; i < value.size(); ++i)
                tiff[entry + 8 + i] = static_cast<unsigned char>(value[i]);
        } else {
            // The offset is taken before the insert, while the size is still the place where the
            // value will start. The insert may move the buffer, which is why positions are kept as
            // indexes.
            putLittle(tiff, entry + 8, static_cast<std::uint32_t>(tiff.size()), 4);
            tiff.insert(tiff.end(), value.begin(), value.end());
        }
        entry += 12;
    }
    if (exifPointer != 0) {
        putLittle(tiff, entry, 0x8769, 2); // ExifIFDPointer, LONG
        putLittle(tiff, entry + 2, 4, 2);
        putLittle(tiff, entry + 4, 1, 4);
        putLittle(tiff, entry + 8, exifPointer, 4);
    }
}

std::size_t directorySize(std::size_t entries)
{
    // Entry count, 12 bytes an entry, and the offset of the next directory. writeDirectory leaves
    // that last field at the zero it was created with, which ends the chain.
    return 2 + 12 * entries + 4;
}

Bytes withSegmentAfterStart(const Bytes& jpeg, unsigned char marker, const Bytes& payload)
{
    // The length field counts itself, so a payload can have at most 65533 bytes.
    const std::size_t length = 2 + payload.size();
    EXPECT_LE(length, 0xFFFFu) << "segment too long";
    Bytes bytes(jpeg.begin(), jpeg.begin() + 2);
    bytes.insert(bytes.end(), {0xFF, marker, static_cast<unsigned char>(length >> 8),
                               static_cast<unsigned char>(length & 0xFF)});
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    bytes.insert(bytes.end(), jpeg.begin() + 2, jpeg.end());
    return bytes;
}

} // namespace

ExifText userComment(std::string_view text)
{
    // The explicit length 8 keeps the three NULs of the character code; without it the string
    // would end after "ASCII".
    return {0x9286, 7, std::string("ASCII\0\0\0", 8) + std::string(text)};
}

Bytes withExif(const Bytes& jpeg, const std::vector<ExifText>& ifd0,
               const std::vector<ExifText>& exifEntries)
{
    // Little-endian TIFF header, IFD0 at 8, the Exif IFD after it, then the values.
    const bool hasExifIfd = !exifEntries.empty();
    const std::size_t ifd0Size = directorySize(ifd0.size() + (hasExifIfd ? 1 : 0));
    // With one IFD0 entry and an Exif IFD, IFD0 takes 2 + 2 * 12 + 4 = 30 bytes and the Exif IFD
    // starts at 38.
    const std::size_t exifAt = 8 + ifd0Size;
    // Room for both directories is made first, since writeDirectory appends long values at the end
    // and they must not land where the Exif IFD goes.
    Bytes tiff(exifAt + (hasExifIfd ? directorySize(exifEntries.size()) : 0), 0);
    tiff[0] = 'I';
    tiff[1] = 'I';
    putLittle(tiff, 2, 42, 2);
    putLittle(tiff, 4, 8, 4);
    writeDirectory(tiff, 8, ifd0, hasExifIfd ? static_cast<std::uint32_t>(exifAt) : 0);
    if (hasExifIfd)
        writeDirectory(tiff, exifAt, exifEntries, 0);
    // TIFF offsets count from the "II", so this prefix is added only once the offsets are fixed.
    Bytes payload = {'E', 'x', 'i', 'f', 0, 0};
    payload.insert(payload.end(), tiff.begin(), tiff.end());
    return withSegmentAfterStart(jpeg, 0xE1, payload);
}

Bytes withComment(const Bytes& jpeg, std::string_view text)
{
    return withSegmentAfterStart(jpeg, 0xFE, Bytes(text.begin(), text.end()));
}

Bytes withIptc(const Bytes& jpeg, const std::vector<IptcText>& entries)
{
    // Photoshop's resource block 0x0404, unnamed, holding record 2's datasets.
    Bytes data;
    for (const IptcText& entry : entries) {
        // Lengths are big-endian here, unlike in the Exif data.
        data.insert(data.end(), {0x1C, 0x02, entry.dataset,
                                 static_cast<unsigned char>(entry.value.size() >> 8),
                                 static_cast<unsigned char>(entry.value.size() & 0xFF)});
        data.insert(data.end(), entry.value.begin(), entry.value.end());
    }
    // The length is given because the text contains NULs: 14 bytes of signature, 4 of "8BIM", 2 of
    // resource number and 2 for the empty name.
    const std::string_view start("Photoshop 3.0\0" "8BIM\x04\x04\0\0", 22);
    Bytes payload(start.begin(), start.end());
    for (const int shift : {24, 16, 8, 0})
        payload.push_back(static_cast<unsigned char>(data.size() >> shift));
    payload.insert(payload.end(), data.begin(), data.end());
    // jhead reads on only while 16 bytes are left.
    payload.insert(payload.end(), 16, 0);
    return withSegmentAfterStart(jpeg, 0xED, payload);
}

} // namespace orvanta::test
