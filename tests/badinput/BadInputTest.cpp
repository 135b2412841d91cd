// Whatever lies in the user's folders: broken, disguised and oversized pictures and hostile
// names, through Open, Back, Forward and the picture window. The program stays up, says what
// the rules say, and leaves every file as it was.

#include <algorithm>
#include <cstdio>
#include <functional>
#include <ostream>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <jerror.h>
#include <jpeglib.h>

#include "platform/PathRules.h"
#include "support/BadInputFixture.h"
#include "support/JpegEdits.h"

namespace orvanta {
namespace {

using test::Bytes;

enum class Outcome { Shown, FailsWhenPainted, FailsAtLoad };

struct BadInputRow {
    const char* label;
    std::string name;
    std::function<Bytes()> content;
    Outcome outcome;
    std::string failure; // what the user is told; "<path>" stands for the file's path
    QSize size;          // the picture's size while shown
};

std::string jpegError(int code)
{
    return "JPEG error #" + std::to_string(code);
}

Bytes baseline(int width = 64, int height = 48)
{
    return test::jpegBytes({.width = width, .height = height});
}

Bytes cutAfter(Bytes bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

// Cut halfway through the coded data: the header is whole, the picture is not.
Bytes truncated()
{
    const Bytes bytes = baseline();
    const test::JpegSegment scan = test::firstSegment(bytes, 0xDA);
    const std::size_t start = test::codedDataStart(bytes, scan);
    return cutAfter(bytes, start + (scan.end - start) / 2);
}

// Bytes no JPEG decoder can take for a marker (no 0xFF), the same on every run.
Bytes noise(std::size_t size)
{
    Bytes bytes(size);
    unsigned state = 12345;
    for (unsigned char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<unsigned char>((state >> 16) % 255);
    }
    return bytes;
}

Bytes garbageForCodedData()
{
    Bytes bytes = baseline();
    const test::JpegSegment scan = test::firstSegment(bytes, 0xDA);
    bytes.resize(test::codedDataStart(bytes, scan));
    const Bytes garbage = noise(4000);
    bytes.insert(bytes.end(), garbage.begin(), garbage.end());
    bytes.insert(bytes.end(), {0xFF, 0xD9});
    return bytes;
}

Bytes garbageAfterTheEnd()
{
    Bytes bytes = baseline();
    const Bytes garbage = noise(4000);
    bytes.insert(bytes.end(), garbage.begin(), garbage.end());
    return bytes;
}

Bytes asText(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// The signature and header chunk of a 1 x 1 PNG: enough for anything that sniffs content.
Bytes pngStart()
{
    return {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0x0D, 'I',  'H',  'D',  'R', 0,
            0,    0,   1,   0,   0,    0,    1,    8,    2, 0, 0, 0,    0x90, 0x77, 0x53, 0xDE};
}

// libjpeg-turbo 2.1 decodes 8-bit lossy JPEG only: the frame header's marker and precision
// are enough to make a file of another kind.
Bytes withFrame(unsigned char marker, unsigned char precision)
{
    Bytes bytes = baseline();
    const test::JpegSegment frame = test::firstSegment(bytes, 0xC0);
    bytes[frame.offset + 1] = marker;
    bytes[frame.offset + 4] = precision;
    return bytes;
}

Bytes cmyk()
{
    const unsigned char colour[4] = {20, 200, 120, 230};
    return test::cmykJpegBytes(40, 30, colour, JCS_CMYK);
}

std::vector<BadInputRow> contentRows()
{
    using enum Outcome;
    return {
        {"Truncated", "cut.jpg", truncated, Shown, "", {64, 48}},
        {"CutInItsHeader",
         "header.jpg",
         [] { return cutAfter(baseline(), 100); },
         FailsAtLoad,
         jpegError(JERR_NO_IMAGE),
         {}},
        {"GarbageForCodedData", "garbage.jpg", garbageForCodedData, Shown, "", {64, 48}},
        {"GarbageAfterTheEnd", "tail.jpg", garbageAfterTheEnd, Shown, "", {64, 48}},
        {"ZeroBytes",
         "empty.jpg",
         [] { return Bytes(); },
         FailsWhenPainted,
         jpegError(JERR_INPUT_EMPTY),
         {0, 0}},
        {"TextNamedJpg",
         "notes.jpg",
         [] { return asText("not a picture\n"); },
         FailsAtLoad,
         jpegError(JERR_NO_SOI),
         {}},
        {"PngNamedJpg", "image.jpg", pngStart, FailsAtLoad, jpegError(JERR_NO_SOI), {}},
        {"TwelveBit",
         "twelve.jpg",
         [] { return withFrame(0xC1, 12); },
         FailsAtLoad,
         jpegError(JERR_BAD_PRECISION),
         {}},
        {"Lossless",
         "lossless.jpg",
         [] { return withFrame(0xC3, 8); },
         FailsAtLoad,
         jpegError(JERR_SOF_UNSUPPORTED),
         {}},
        {"Cmyk", "cmyk.jpg", cmyk, Shown, "", {40, 30}},
        {"Progressive",
         "progressive.jpg",
         [] { return test::jpegBytes({.progressive = true}); },
         Shown,
         "",
         {64, 48}},
        {"Arithmetic",
         "arithmetic.jpg",
         [] { return test::jpegBytes({.arithmetic = true}); },
         Shown,
         "",
         {64, 48}},
        // Decoded at an eighth of its size, in bounded memory; its data runs out early, which
        // is only a warning.
        {"ClaimsHugeSize",
         "huge.jpg",
         [] { return test::withFrameSize(baseline(), 65500, 65500); },
         Shown,
         "",
         {65500, 65500}},
        // A small picture's scans cost little, however many: shown whole, as djpeg shows it.
        {"ThousandsOfScans",
         "scans.jpg",
         [] { return test::withScanCount(test::jpegBytes({.progressive = true}), 3000); },
         Shown,
         "",
         {64, 48}},
        {"OneByTenThousand", "tall.jpg", [] { return baseline(1, 10000); }, Shown, "", {1, 10000}},
    };
}

// Names the shell would take apart, that look like options, or that are no text at all.
std::vector<BadInputRow> nameRows()
{
    const auto picture = [] { return baseline(16, 12); };
    const QSize size(16, 12);
    using enum Outcome;
    return {
        {"Blanks", "  two  blanks .jpg", picture, Shown, "", size},
        {"Quotes", "it's \"quoted\".jpg", picture, Shown, "", size},
        {"CommandSubstitution", "$(touch made-by-shell) `touch too`.jpg", picture, Shown, "", size},
        {"Newline", "first\nsecond.jpg", picture, Shown, "", size},
        {"LeadingDash", "-v --help.jpg", picture, Shown, "", size},
        {"NotUtf8", "caf\xe9 \xff\xfe.jpg", picture, Shown, "", size},
    };
}

void PrintTo(const BadInputRow& row, std::ostream* out)
{
    *out << row.label;
}

class BadInput : public test::BadInputTest, public ::testing::WithParamInterface<BadInputRow> {
protected:
    void SetUp() override
    {
        BadInputTest::SetUp();
        good = test::writeJpeg(photos.file("good.jpg"), {.width = 30, .height = 20});
        bad = photos.file(GetParam().name);
        test::writeFile(bad, GetParam().content());
        goodBefore = test::fileState(good);
        badBefore = test::fileState(bad);
    }

    std::string expectedFailure() const
    {
        std::string text = GetParam().failure;
        const auto at = text.find("<path>");
        if (at != std::string::npos)
            text.replace(at, 6, bad);
        return text;
    }

    /** The main window after the bad file was asked for, with a good one shown before. */
    void expectBadFileOutcome()
    {
        const BadInputRow& row = GetParam();
        EXPECT_EQ(memo(), reportFor(bad)) << "the report is shown whatever the picture holds";
        EXPECT_EQ(form1.Label1->text(), visibleText(fileNameOf(bad)));
        if (row.outcome == Outcome::FailsAtLoad) {
            EXPECT_EQ(takeReports(), QStringList{message(expectedFailure())});
            EXPECT_EQ(form1.currentFile(), good) << "the picture shown before stays";
            EXPECT_EQ(form1.Image1->pictureSize(), QSize(30, 20));
            paint();
            EXPECT_TRUE(takeReports().isEmpty());
            return;
        }
        EXPECT_EQ(form1.currentFile(), bad);
        EXPECT_EQ(form1.Image1->pictureSize(), row.size);
        EXPECT_TRUE(takeReports().isEmpty()) << "nothing is decoded before painting";
        expectPaintingOutcome();
    }

    void expectPaintingOutcome()
    {
        paint();
        if (GetParam().outcome == Outcome::FailsWhenPainted)
            EXPECT_EQ(takeReports(), QStringList{message(expectedFailure())});
        paint();
        EXPECT_TRUE(takeReports().isEmpty()) << "a failure found while painting is told once";
    }

    void stepTowardsBadFile()
    {
        const auto position = [](const std::string& path) {
            return std::find(FileList->begin(), FileList->end(), path) - FileList->begin();
        };
        ASSERT_TRUE(FileList.has_value());
        if (position(bad) > position(good))
            forward();
        else
            back();
    }

    std::string good;
    std::string bad;
    test::FileState goodBefore;
    test::FileState badBefore;
};

TEST_P(BadInput, OpenStepsAndPictureWindowStayUpAndLeaveTheFileAsItWas)
{
    const std::vector<std::string> entriesBefore = test::folderEntries(photos.path());
    open(good);
    paint();
    ASSERT_TRUE(takeReports().isEmpty());
    ASSERT_EQ(form1.currentFile(), good);

    open(bad);
    expectBadFileOutcome();

    const std::string shown = form1.currentFile();
    doubleClickPreview();
    EXPECT_TRUE(form2.isVisible());
    EXPECT_EQ(form2.windowTitle(), QStringLiteral("Picture --> ") + visibleText(shown));
    if (shown == bad) {
        EXPECT_EQ(form2.Image1->pictureSize(), GetParam().size);
        if (GetParam().size.isEmpty()) {
            // The window takes the 0 x 0 picture's size: nothing is ever painted, so nothing
            // is decoded and nothing told.
            EXPECT_TRUE(form2.Image1->size().isEmpty());
            paint();
            EXPECT_TRUE(takeReports().isEmpty());
        } else {
            expectPaintingOutcome();
        }
    } else {
        EXPECT_EQ(form2.Image1->pictureSize(), QSize(30, 20));
        paint();
        EXPECT_TRUE(takeReports().isEmpty());
    }

    open(good);
    ASSERT_EQ(FileList->size(), 2u);
    stepTowardsBadFile();
    expectBadFileOutcome();

    // Back to the good file: the program goes on as before.
    if (FileIndex == 0)
        forward();
    else
        back();
    EXPECT_EQ(form1.currentFile(), good);
    EXPECT_EQ(memo(), reportFor(good));
    paint();
    EXPECT_TRUE(takeReports().isEmpty());

    EXPECT_EQ(test::fileState(bad), badBefore);
    EXPECT_EQ(test::fileState(good), goodBefore);
    EXPECT_EQ(test::folderEntries(photos.path()), entriesBefore) << "nothing made, nothing removed";
    EXPECT_TRUE(test::folderEntries(reportFolder.path()).empty()) << "no report file left behind";
    // Open makes the program's folder the current one: a shell would have run there.
    EXPECT_NE(::access("made-by-shell", F_OK), 0);
}

std::string rowLabel(const ::testing::TestParamInfo<BadInputRow>& info)
{
    return info.param.label;
}

INSTANTIATE_TEST_SUITE_P(Contents, BadInput, ::testing::ValuesIn(contentRows()), rowLabel);
INSTANTIATE_TEST_SUITE_P(Names, BadInput, ::testing::ValuesIn(nameRows()), rowLabel);

} // namespace
} // namespace orvanta
