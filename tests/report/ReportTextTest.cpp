/*
 * Feeds report bytes to reportText and compares the text that comes out, row by row from tables.
 * The bytes alone are tried first: line ends, control and invisible characters, broken UTF-8. Then
 * come lines shaped like jhead's, with and without the bytes of the file it read, where a line
 * taken for the rest of a value shows behind an arrow. Last, the name of the shown file is passed
 * as well, so that a line feed in the name does not split its line.
 */
#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include <QString>

#include "report/ReportText.h"

namespace orvanta {
namespace {

using namespace std::string_view_literals;

// bytes is a view built with the sv suffix, so a NUL inside it counts; a plain pointer would lose
// the length. text does end at its NUL, since fromUtf16 gets no length, so no row can expect
// U+0000.
struct TextCase {
    const char* name;
    std::string_view bytes;
    const char16_t* text;
};

// Found by googletest through the struct's namespace, so it has to stay beside the struct. Without
// it a failure would print the struct's bytes, pointers included.
void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReportTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ReportTextTest, BecomesTheTextBoxText)
{
    const TextCase& c = GetParam();
    EXPECT_EQ(reportText(c.bytes), QString::fromUtf16(c.text));
}

// A marked control character shows as its code plus U+2400, so ESC, 0x1B, becomes U+241B; DEL,
// 0x7F, has a sign of its own, U+2421. The invisible characters show their code in angle brackets.
// In "a\r\r\nb" the first CR is marked and the second joins the LF in one break. A cut sequence
// gives a U+FFFD for each of its bytes, and the byte after it still counts. Literals such as
// "a\xff" "b" are split because the hex escape would take the b as another digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportTextTest,
    ::testing::Values(
        TextCase{"Empty", ""sv, u""},
        TextCase{"PlainAscii", "File name : a.jpg"sv, u"File name : a.jpg"},
        TextCase{"LineFeed", "a\nb\n"sv, u"a\nb\n"},
        TextCase{"CarriageReturnLineFeedIsOneBreak", "a\r\nb\r\n"sv, u"a\nb\n"},
        // A lone CR is no line end: it shows as its mark.
        TextCase{"LineFeedThenLoneCarriageReturn", "a\n\rb"sv, u"a\n\u240Db"},
        TextCase{"LoneCarriageReturn", "a\rb\r"sv, u"a\u240Db\u240D"},
        TextCase{"CarriageReturnBeforeCrLf", "a\r\r\nb"sv, u"a\u240D\nb"},
        TextCase{"BlankLinesKept", "\r\n\r\n\n"sv, u"\n\n\n"},
        TextCase{"TabKept", "a\tb"sv, u"a\tb"},
        TextCase{"NulStopsTheText", "a\nb\0c\nd"sv, u"a\nb"},
        TextCase{"LeadingNulGivesNothing", "\0abc"sv, u""},
        TextCase{"NulRightAfterCarriageReturn", "a\r\0\nb"sv, u"a\u240D"},
        TextCase{"InvalidByteBecomesReplacement",
                 "a\xff"
                 "b"sv,
                 u"a\uFFFDb"},
        TextCase{"EachInvalidByteIsReplaced", "\xfe\xff"sv, u"\uFFFD\uFFFD"},
        TextCase{"TruncatedSequenceKeepsLineFeed", "a\xc3\nb"sv, u"a\uFFFD\nb"},
        TextCase{"TruncatedSequenceKeepsCrLf", "a\xc3\r\nb"sv, u"a\uFFFD\nb"},
        TextCase{"TruncatedSequenceKeepsCarriageReturn", "a\xe2\x82\rb"sv, u"a\uFFFD\uFFFD\u240Db"},
        TextCase{"TwoByteSequenceKept", "caf\xc3\xa9"sv, u"caf\u00e9"},
        TextCase{"ThreeByteSequenceKept", "\xe2\x82\xac 5"sv, u"\u20ac 5"},
        TextCase{"FourByteSequenceKept", "\xf0\x9f\x98\x80\r\n"sv, u"\U0001F600\n"},
        TextCase{"OtherControlsMarked", "a\x1b[2Jb\x7f\x01"sv, u"a\u241B[2Jb\u2421\u2401"},
        TextCase{"NextLineMarked",
                 "a\xc2\x85"
                 "b"sv,
                 u"a<U+0085>b"},
        TextCase{"LineSeparatorMarked",
                 "a\xe2\x80\xa8"
                 "b"sv,
                 u"a<U+2028>b"},
        TextCase{"ParagraphSeparatorMarked",
                 "a\xe2\x80\xa9"
                 "b"sv,
                 u"a<U+2029>b"},
        TextCase{"RightToLeftOverrideMarked", "gpj\xe2\x80\xae.exe"sv, u"gpj<U+202E>.exe"},
        TextCase{"ZeroWidthMarked",
                 "a\xe2\x80\x8b\xef\xbb\xbf"
                 "b"sv,
                 u"a<U+200B><U+FEFF>b"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

/** A report as jhead 3.06 and 3.08 write one, around the lines a case puts in. */
std::string jheadReport(std::string_view middle)
{
    // The three fields come first, so a File name line in middle is a second one, out of order.
    // middle brings its own line ends; the line feed added here leaves an empty last line, which
    // shows without an arrow, unlike an empty line further up.
    return "File name    : /p/a.jpg\nFile size    : 12 bytes\nCamera make  : Canon\n" +
           std::string(middle) + "\n";
}

// The rows of the first table leave file out, so there a line is judged by its shape and place
// alone.
struct JheadCase {
    const char* name;
    std::string middle;
    const char16_t* shown;
    std::string_view file = {}; // the bytes jhead read
};

void PrintTo(const JheadCase& c, std::ostream* os)
{
    *os << c.name;
}

// One test body serves two tables: Cases gives no file bytes, FileHeld does. With "X\nDate/Time
// : 2001" in the file, a Date/Time line in the right place still gets the arrow, since a value
// holding that text would print the same. A segment's length has to match its text: 0x17 is 23,
// two length bytes and the 21 of X, the line feed and the 19 characters of the line. Text after
// the first scan's header does not count; where no scan is found, text beyond the end marker does.
class JheadLinesTest : public ::testing::TestWithParam<JheadCase> {};

// Only the lines a case puts in are compared, so each row states how they show.
TEST_P(JheadLinesTest, ShowLikeThis)
{
    const JheadCase& c = GetParam();
    // The same three lines as in jheadReport, spelled out a second time: a change to one has to be
    // made to both. None of them may get an arrow, whatever a row puts after them.
    const QString before =
        QStringLiteral("File name    : /p/a.jpg\nFile size    : 12 bytes\nCamera make  : Canon\n");
    EXPECT_EQ(reportText(jheadReport(c.middle), {}, c.file),
              before + QString::fromUtf16(c.shown) + QLatin1Char('\n'));
}

// The arrow, U+21B3, stands before a line taken for the rest of a value. A File name that comes
// back out of order gets it while the first one stays plain; two Camera model lines in a row both
// get it. Comment lines may repeat, but GPS Latitude gets the arrow for coming after one. A lone
// CR ends no line, so what follows it stays in the value.
INSTANTIATE_TEST_SUITE_P(
    Cases, JheadLinesTest,
    ::testing::Values(
        JheadCase{"NothingBetween", "", u""},
        JheadCase{"LaterFieldsInOrder", "Camera model : X\nDate/Time    : 2001:01:01 10:00:00\n",
                  u"Camera model : X\nDate/Time    : 2001:01:01 10:00:00\n"},
        JheadCase{"CommentLinesRepeat", "Comment      : a\nComment      : b\n",
                  u"Comment      : a\nComment      : b\n"},
        JheadCase{"ValueRunsOnAndJheadGoesOn",
                  "Camera model : X\nmore of it\nDate/Time    : 2001:01:01 10:00:00\n",
                  u"Camera model : X\n\u21b3 more of it\nDate/Time    : 2001:01:01 10:00:00\n"},
        JheadCase{"FieldAfterTheComment", "Comment      : a\nGPS Latitude : N 1d 0m 0s\n",
                  u"Comment      : a\n\u21b3 GPS Latitude : N 1d 0m 0s\n"},
        JheadCase{"EarlierFieldRunsOn", "File name    : /home/user/fake.jpg\n",
                  u"\u21b3 File name    : /home/user/fake.jpg\n"},
        // jhead prints a field once: of two copies, neither is its own.
        JheadCase{"FieldTwice", "Camera model : A\nCamera model : B\n",
                  u"\u21b3 Camera model : A\n\u21b3 Camera model : B\n"},
        JheadCase{"EmptyLineInside", "\nFile name    : x\n", u"\u21b3\n\u21b3 File name    : x\n"},
        JheadCase{"CrLfEndsALineToo", "Model\r\nFile name    : x\r\n",
                  u"\u21b3 Model\n\u21b3 File name    : x\n"},
        JheadCase{"LoneCarriageReturnStaysOnTheLine", "Camera model : X\rFile size    : 1\n",
                  u"Camera model : X\u240DFile size    : 1\n"},
        JheadCase{"IptcHeadingTwice",
                  "======= IPTC data: =======\nCamera model : X\n"
                  "======= IPTC data: =======\nCity          : Oslo\n",
                  u"\u21b3 ======= IPTC data: =======\nCamera model : X\n"
                  u"\u21b3 ======= IPTC data: =======\nCity          : Oslo\n"},
        // After the IPTC heading jhead prints only IPTC lines, and its fields no more.
        JheadCase{"IptcLines",
                  "======= IPTC data: =======\nCity          : Oslo\n"
                  "SuplementalCategories: a\nCity          : x\nResolution   : 1 x 1\n",
                  u"======= IPTC data: =======\nCity          : Oslo\n"
                  u"SuplementalCategories: a\nCity          : x\n\u21b3 Resolution   : 1 x 1\n"}),
    [](const ::testing::TestParamInfo<JheadCase>& info) { return std::string(info.param.name); });

// A line in jhead's place and shape is still a value run on when the file holds it after an LF.
INSTANTIATE_TEST_SUITE_P(
    FileHeld, JheadLinesTest,
    ::testing::Values(
        JheadCase{"FieldTheFileLacks", "Camera model : X\nDate/Time    : 2001:01:01 10:00:00\n",
                  u"Camera model : X\n\u21b3 Date/Time    : 2001:01:01 10:00:00\n",
                  "\xff\xd8X\nDate/Time    : 2001:01:01 10:00:00\0"sv},
        JheadCase{"FieldsTheFileHas", "Camera model : X\nDate/Time    : 2001:01:01 10:00:00\n",
                  u"Camera model : X\nDate/Time    : 2001:01:01 10:00:00\n",
                  "\xff\xd8X\0"
                  "2001:01:01 10:00:00\0"sv},
        // jhead cuts a value short: the line is the start of what follows the LF.
        JheadCase{"CutShort", "Camera model : X\nDate/Time    : 2001\n",
                  u"Camera model : X\n\u21b3 Date/Time    : 2001\n",
                  "X\nDate/Time    : 2001:01:01 10:00:00"sv},
        JheadCase{"AfterCrLf", "Camera model : X\r\nDate/Time    : 2001\n",
                  u"Camera model : X\n\u21b3 Date/Time    : 2001\n", "X\r\nDate/Time    : 2001"sv},
        // The file holds less after the LF than the line shows: that is not what jhead printed.
        JheadCase{"LongerThanTheFilesLine", "Camera model : X\nDate/Time    : 2001:01:01\n",
                  u"Camera model : X\nDate/Time    : 2001:01:01\n",
                  "X\nDate/Time    : 2001\n:01:01"sv},
        JheadCase{"NotAfterALineEnd", "Camera model : X\nDate/Time    : 2001\n",
                  u"Camera model : X\nDate/Time    : 2001\n",
                  "X Date/Time    : 2001\rDate/Time    : 2001"sv},
        // jhead reads a JPEG file up to its first scan's header, finding markers as it does.
        JheadCase{"InASegmentBeforeTheScan", "Camera model : X\nDate/Time    : 2001\n",
                  u"Camera model : X\n\u21b3 Date/Time    : 2001\n",
                  "\xff\xd8\xff\xfe\x00\x17X\nDate/Time    : 2001\xff\xda\x00\x02\x00"sv},
        JheadCase{"AmongBytesJheadSkips", "Camera model : X\nDate/Time    : 2001\n",
                  u"Camera model : X\n\u21b3 Date/Time    : 2001\n",
                  "\xff\xd8X\nDate/Time    : 2001\xff\xff\xda\x00\x02\x00"sv},
        JheadCase{"AfterTheScansHeader", "Camera model : X\nDate/Time    : 2001\n",
                  u"Camera model : X\nDate/Time    : 2001\n",
                  "\xff\xd8\xff\xda\x00\x03\x00X\nDate/Time    : 2001"sv},
        JheadCase{"NoScanFound", "Camera model : X\nDate/Time    : 2001\n",
                  u"Camera model : X\n\u21b3 Date/Time    : 2001\n",
                  "\xff\xd8\xff\xfe\x00\x02\xff\xd9X\nDate/Time    : 2001"sv},
        JheadCase{"IptcLineRunOn",
                  "======= IPTC data: =======\nCaption       : Sunset\nCity          : Oslo\n",
                  u"======= IPTC data: =======\nCaption       : Sunset\n"
                  u"\u21b3 City          : Oslo\n",
                  "\x1c\x02\x78\x00\x19Sunset\nCity          : Oslo"sv},
        JheadCase{"IptcHeadingRunOn", "Comment      : a\n======= IPTC data: =======\n",
                  u"Comment      : a\n\u21b3 ======= IPTC data: =======\n",
                  "a\n======= IPTC data: ======="sv}),
    [](const ::testing::TestParamInfo<JheadCase>& info) { return std::string(info.param.name); });

// shownFile is the name in raw bytes, and bytes is the report with the name as jhead printed it.
// They are given apart so that a row can let them disagree, as OtherName does.
struct NamedCase {
    const char* name;
    std::string_view shownFile;
    std::string_view bytes;
    const char16_t* text;
};

void PrintTo(const NamedCase& c, std::ostream* os)
{
    *os << c.name;
}

class ShownFileLineTest : public ::testing::TestWithParam<NamedCase> {};

TEST_P(ShownFileLineTest, ShowsTheNameAsTheLabelDoes)
{
    const NamedCase& c = GetParam();
    EXPECT_EQ(reportText(c.bytes, c.shownFile), QString::fromUtf16(c.text));
}

// With the name known, LineFeedInName stays on one line and shows its line feed as U+240A, though
// what follows looks like a File name field; in NameUnknown such a second line gets the arrow. A
// tab is marked in a name, as U+2409, but kept in other text. In OtherName the report has /p/nl
// where the known name goes on with a line feed and x.jpg, so nothing is joined and File size
// stays a line of its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShownFileLineTest,
    ::testing::Values(
        NamedCase{"LineFeedInName", "/p/nl\nFile name    : fake.jpg"sv,
                  "File name    : /p/nl\nFile name    : fake.jpg\nFile size    : 1 bytes\n\n"sv,
                  u"File name    : /p/nl\u240AFile name    : fake.jpg\nFile size    : 1 bytes\n\n"},
        NamedCase{"CarriageReturnInName", "/p/cr\rname.jpg"sv,
                  "File name    : /p/cr\rname.jpg\nFile size    : 1 bytes\n"sv,
                  u"File name    : /p/cr\u240Dname.jpg\nFile size    : 1 bytes\n"},
        NamedCase{"TabInNameMarked", "/p/a\tb.jpg"sv, "File name    : /p/a\tb.jpg\n"sv,
                  u"File name    : /p/a\u2409b.jpg\n"},
        NamedCase{"OverrideInName",
                  "/p/report\xe2\x80\xae"
                  "fdp.jpg"sv,
                  "File name    : /p/report\xe2\x80\xae"
                  "fdp.jpg\n"sv,
                  u"File name    : /p/report<U+202E>fdp.jpg\n"},
        NamedCase{"InvalidByteInName", "/p/caf\xe9.jpg"sv, "File name    : /p/caf\xe9.jpg\n"sv,
                  u"File name    : /p/caf\uFFFD.jpg\n"},
        // jhead named another file: its line ends where jhead's line ends.
        NamedCase{"OtherName", "/p/nl\nx.jpg"sv, "File name    : /p/nl\nFile size    : 1 bytes\n"sv,
                  u"File name    : /p/nl\nFile size    : 1 bytes\n"},
        NamedCase{"NameUnknown", ""sv, "File name    : /p/nl\nFile name    : fake.jpg\n"sv,
                  u"File name    : /p/nl\n\u21b3 File name    : fake.jpg\n"}),
    [](const ::testing::TestParamInfo<NamedCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace orvanta
