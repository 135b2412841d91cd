#include "report/ReportText.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/VisibleText.h"
#include "report/LinesInFile.h"

namespace orvanta {

namespace {

using namespace std::string_view_literals;

constexpr std::string_view kFileNameField = "File name    : "sv;

// The fields jhead 3.06 and 3.08 print (exif.c, ShowImageInfo), in the order they print them.
constexpr std::array kFields = {
    kFileNameField,      "File size    : "sv, "File date    : "sv, "Camera make  : "sv,
    "Camera model : "sv, "Date/Time    : "sv, "Resolution   : "sv, "Orientation  : "sv,
    "Color/bw     : "sv, "Flash used   : "sv, "Focal length : "sv, "Digital Zoom : "sv,
    "CCD width    : "sv, "Exposure time: "sv, "Aperture     : "sv, "Focus dist.  : "sv,
    "ISO equiv.   : "sv, "Exposure bias: "sv, "Whitebalance : "sv, "Light Source : "sv,
    "Metering Mode: "sv, "Exposure     : "sv, "Exposure Mode: "sv, "Focus range  : "sv,
    "Jpeg process : "sv, "GPS Latitude : "sv, "GPS Longitude: "sv, "GPS Altitude : "sv,
    "JPEG Quality : "sv, "Comment      : "sv};
constexpr std::size_t kComment = kFields.size() - 1;

constexpr std::string_view kIptcHeading = "======= IPTC data: ======="sv;

// iptc.c (show_IPTC) pads each name with blanks to 14 characters and adds ": ".
constexpr std::array kIptcNames = {"Record vers."sv, "SuplementalCategories"sv,
                                   "Keywords"sv,     "Caption"sv,
                                   "Author"sv,       "Headline"sv,
                                   "Spec. Instr."sv, "Category"sv,
                                   "Byline"sv,       "Byline Title"sv,
                                   "Credit"sv,       "Source"sv,
                                   "(C)Notice"sv,    "Object Name"sv,
                                   "City"sv,         "State"sv,
                                   "Country"sv,      "OriginalTransmissionReference"sv,
                                   "DateCreated"sv,  "(C)Flag"sv,
                                   "Country Code"sv, "Ref. Service"sv,
                                   "Time Created"sv, "Sub Location"sv,
                                   "Image type"sv};

bool isIptcLine(std::string_view line)
{
    return std::any_of(kIptcNames.begin(), kIptcNames.end(), [line](std::string_view name) {
        const std::size_t width = std::max<std::size_t>(name.size(), 14);
        return line.size() >= width + 2 && line.substr(0, name.size()) == name &&
               line.substr(name.size(), width - name.size()).find_first_not_of(' ') ==
                   std::string_view::npos &&
               line.substr(width, 2) == ": "sv;
    });
}

std::optional<std::size_t> fieldOf(std::string_view line)
{
    for (std::size_t i = 0; i < kFields.size(); ++i)
        if (line.substr(0, kFields[i].size()) == kFields[i])
            return i;
    return std::nullopt;
}

/**
 * The part of `file` jhead reads to report on it: up to the end of the first scan's header,
 * each marker found as jhead finds one, in the first byte after a 0xFF that is not 0xFF. What
 * jhead prints of the file comes from there. Where that end cannot be found, the whole file.
 */
std::string_view readByJhead(std::string_view file)
{
    const auto byte = [file](std::size_t at) { return static_cast<unsigned char>(file[at]); };
    if (!file.starts_with("\xff\xd8"sv))
        return file;
    for (std::size_t at = 2;;) {
        std::size_t marker = at + 1;
        while (marker < file.size() && !(byte(marker) != 0xFF && byte(marker - 1) == 0xFF))
            ++marker;
        if (marker + 2 >= file.size())
            return file;
        const std::size_t length = std::size_t{byte(marker + 1)} << 8 | byte(marker + 2);
        const std::size_t end = marker + 1 + length;
        if (length < 2 || end > file.size() || byte(marker) == 0xD9)
            return file;
        if (byte(marker) == 0xDA)
            return file.substr(0, end);
        at = end;
    }
}

/** Calls take(index, line, ended, last) for each line, its line end (LF or CR LF) cut off. */
template <typename Take> void forEachLine(std::string_view bytes, Take&& take)
{
    for (std::size_t index = 0; !bytes.empty(); ++index) {
        const std::size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        const bool ended = end != std::string_view::npos;
        bytes.remove_prefix(ended ? end + 1 : bytes.size());
        if (ended && line.ends_with('\r'))
            line.remove_suffix(1);
        take(index, line, ended, bytes.empty());
    }
}

/**
 * Which lines after the first are jhead's own. jhead prints each field once, but a raw value can
 * copy a field just before jhead's own line of it (a make copying the model) or just after (a
 * make copying the make), and the two read alike: a field that shows more than once is no line
 * of jhead's at all. A value can also copy a field the file lacks, in the very place jhead would
 * print it: such a line is one the file holds right after an LF, as no line of jhead's own is.
 * The IPTC part starts at the last heading.
 */
class JheadLines {
public:
    /**
     * Reads the lines once, as forEachLine gives them, before any is asked about; `file` is what
     * jhead read them from.
     */
    JheadLines(std::string_view lines, std::string_view file)
    {
        std::array<std::size_t, kFields.size()> seen{};
        std::vector<std::string_view> all;
        forEachLine(lines, [&](std::size_t index, std::string_view line, bool, bool) {
            all.push_back(line);
            if (index == 0)
                return;
            if (line == kIptcHeading) {
                heading_ = index;
                ++headings_;
                copies_ = seen;
            } else if (const std::optional<std::size_t> field = fieldOf(line)) {
                ++seen[*field];
            }
        });
        if (headings_ == 0)
            copies_ = seen;
        inFile_ = linesAfterLineEnds(file, all);
    }

    /** Whether line `index` (after the first) is jhead's own; asked in order. */
    bool own(std::size_t index, std::string_view line, bool last)
    {
        if (line.empty())
            return last;
        if (inFile_[index])
            return false;
        if (headings_ > 0 && index == heading_)
            return headings_ == 1;
        if (headings_ > 0 && index > heading_)
            return isIptcLine(line);
        const std::optional<std::size_t> field = fieldOf(line);
        if (!field || !(*field == kComment || (*field > printed_ && copies_[*field] == 1)))
            return false;
        printed_ = *field;
        return true;
    }

private:
    std::size_t heading_ = 0;
    std::size_t headings_ = 0;
    std::array<std::size_t, kFields.size()> copies_{};
    std::vector<bool> inFile_;
    std::size_t printed_ = 0; // the file name
};

} // namespace

QString reportText(std::string_view bytes, std::string_view shownFile, std::string_view file)
{
    bytes = bytes.substr(0, bytes.find('\0'));
    const bool fromJhead = bytes.substr(0, kFileNameField.size()) == kFileNameField;
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    // jhead prints the name raw: where it is the name of the file shown, its line ends after it.
    const std::string nameLine = std::string(kFileNameField) + std::string(shownFile) + '\n';
    const bool named = !shownFile.empty() && bytes.substr(0, nameLine.size()) == nameLine;
    std::string_view lines = bytes;
    if (named) {
        text += QLatin1String(kFileNameField.data(), static_cast<qsizetype>(kFileNameField.size()));
        text += visibleText(shownFile) + QLatin1Char('\n');
        // From the name's LF on: an empty first line stands for the name's, and is shown above.
        lines = bytes.substr(nameLine.size() - 1);
    }
    JheadLines jhead(fromJhead ? lines : std::string_view(), readByJhead(file));
    forEachLine(lines, [&](std::size_t index, std::string_view line, bool ended, bool last) {
        if (index == 0 && named)
            return;
        if (fromJhead && index > 0 && !jhead.own(index, line, last))
            text += line.empty() ? QString(QChar(kContinuationMark))
                                 : QString(QChar(kContinuationMark)) + QLatin1Char(' ');
        text += visibleText(line, Tabs::Kept);
        if (ended)
            text += QLatin1Char('\n');
    });
    return text;
}

} // namespace orvanta
