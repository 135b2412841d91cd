// Files made to mislead, opened with the real jhead: what their headers and names hold shows in
// the report, the label and the picture window's caption, and forges none of jhead's lines.

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include <QAccessible>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

#include "support/BadInputFixture.h"
#include "support/JpegEdits.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<unsigned char>;

// The 24 x 16 size is what both test classes expect in jhead's Resolution line, so it must change
// together with their literals. The header cases lay their forged fields over these bytes; the
// name cases write them as they are.
Bytes picture()
{
    return test::jpegBytes({.width = 24, .height = 16});
}

// Shared ground for the header and the name tests. Both ask which lines of the box start as
// jhead's own do, since a forged field only misleads when it stands at the start of a line.
class HostileText : public test::BadInputTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, so that the jhead and the report wait chosen below
        // come on top of it and are not set over again.
        BadInputTest::SetUp();
        useRealJhead();
        form1.setReportWait({20ms, 500});
    }

    /** The text box's lines as the box lays them out, one block each. */
    QStringList shownLines() const
    {
        // Walks the document's own blocks instead of splitting the text at line feeds, so a
        // character that Qt takes for the end of a paragraph gives a line of its own here too. An
        // empty document still has one block, and so gives one empty line.
        QStringList lines;
        for (QTextBlock block = form1.MImageInfo->document()->begin(); block.isValid();
             block = block.next())
            lines << block.text();
        return lines;
    }

    /** The lines of the box that start as jhead's line for `field` does. */
    QStringList linesStartingWith(const QString& field) const
    {
        QStringList found;
        for (const QString& line : shownLines())
            if (line.startsWith(field))
                found << line;
        return found;
    }
};

// The bytes are built by a function, so each file is made when its test runs and not while the
// cases are being registered.
struct HeaderCase {
    // Also the end of the test's name, so it may hold only letters, digits and underscores and
    // must differ from the other labels.
    const char* label;
    std::function<Bytes()> make;
    const char16_t* shown; // how the forged text shows in the box
};

// GoogleTest finds this by the argument's type, so it has to stay in the namespace of HeaderCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const HeaderCase& c, std::ostream* out)
{
    *out << c.label;
}

class HostileHeader : public HostileText, public ::testing::WithParamInterface<HeaderCase> {};

// Two things are asked of each file: the forged text is still there to be read, in its harmless
// form, and the lines that start as jhead's do tell the truth.
TEST_P(HostileHeader, ForgesNoLineOfJheads)
{
    const std::string file = photos.file("a.jpg");
    test::writeFile(file, GetParam().make());

    open(file);

    ASSERT_EQ(form1.currentFile(), file) << memo().toStdString();
    // Looks for the text anywhere in the report, as jhead's other lines stand around it.
    EXPECT_TRUE(memo().contains(QString::fromUtf16(GetParam().shown))) << memo().toStdString();
    // What starts a line as jhead's lines start is true of the file.
    EXPECT_EQ(linesStartingWith(QStringLiteral("File name    : ")),
              QStringList{QStringLiteral("File name    : ") + visibleText(file)})
        << memo().toStdString();
    // Taken from the file on disk, because the forged header makes each case's file a different
    // size.
    const QString size =
        QStringLiteral("File size    : %1 bytes").arg(std::filesystem::file_size(file));
    // A loop, not a comparison with a list of one: no such line at all is accepted, but a false
    // one is not. In ModelWithLineFeed even the true Resolution line carries the arrow, so the
    // loop for that field finds nothing to check.
    for (const QString& line : linesStartingWith(QStringLiteral("File size    : ")))
        EXPECT_EQ(line, size) << memo().toStdString();
    for (const QString& line : linesStartingWith(QStringLiteral("Resolution   : ")))
        EXPECT_EQ(line, QStringLiteral("Resolution   : 24 x 16")) << memo().toStdString();
}

// A lone carriage return, shown as U+240D, stays within its line. A line feed still breaks the
// line, but what follows it is marked with an arrow. Separators and invisible characters are
// spelled out as <U+XXXX>.
INSTANTIATE_TEST_SUITE_P(
    Headers, HostileHeader,
    ::testing::Values(
        HeaderCase{"UserCommentWithLoneCr",
                   [] {
                       // Both returns become visible signs, so the false name and the false size
                       // stay in the middle of the comment's line.
                       return test::withExif(
                           picture(), {{0x010F, 2, "Orvanta"}},
                           {test::userComment("nice\rFile name    : /home/user/UC-CR-spoof.jpg"
                                              "\rFile size    : 12345 bytes")});
                   },
                   u"nice\u240DFile name    : /home/user/UC-CR-spoof.jpg\u240D"
                   u"File size    : 12345 bytes"},
        HeaderCase{
            "MakeWithLoneCr",
            [] {
                return test::withExif(picture(), {{0x010F, 2, "Canon\rFile name    : fake.jpg"}});
            },
            u"Camera make  : Canon\u240DFile name    : fake.jpg"},
        HeaderCase{
            "MakeWithLineFeed",
            [] {
                return test::withExif(picture(), {{0x010F, 2, "Canon\nFile name    : fake.jpg"}});
            },
            u"Camera make  : Canon\n\u21b3 File name    : fake.jpg"},
        HeaderCase{"ModelWithLineFeed",
                   [] {
                       // The false resolution and the true one that follows are both expected with
                       // the arrow.
                       return test::withExif(
                           picture(),
                           {{0x010F, 2, "Orvanta"}, {0x0110, 2, "X\nResolution   : 4000 x 3000"}});
                   },
                   u"Camera model : X\n\u21b3 Resolution   : 4000 x 3000\n"
                   u"\u21b3 Resolution   : 24 x 16"},
        // The file has no date and no city: only its bytes tell these lines from jhead's.
        HeaderCase{"ModelRunsOnToADateTheFileLacks",
                   [] {
                       // The expected text ends with a line feed, so nothing may follow the forged
                       // date on its line.
                       return test::withExif(picture(),
                                             {{0x010F, 2, "Orvanta"},
                                              {0x0110, 2, "X\nDate/Time    : 2001:01:01 10:00:00"}});
                   },
                   u"Camera model : X\n\u21b3 Date/Time    : 2001:01:01 10:00:00\n"},
        HeaderCase{"CaptionRunsOnToACityTheFileLacks",
                   [] { return test::withIptc(picture(), {{0x78, "Sunset\nCity          : Oslo"}}); },
                   u"Caption       : Sunset\n\u21b3 City          : Oslo"},
        HeaderCase{"CommentWithSeparators",
                   [] {
                       // The literal is cut after the escapes because a hex escape takes in every
                       // hex digit that follows: joined up, \xa8 would swallow the F of "File".
                       return test::withComment(picture(), "x\xe2\x80\xa8"
                                                           "File name    : fake.jpg\xe2\x80\xa9"
                                                           "Resolution   : 1 x 1\xc2\x85"
                                                           "File size    : 1 bytes");
                   },
                   u"Comment      : x<U+2028>File name    : fake.jpg<U+2029>"
                   u"Resolution   : 1 x 1<U+0085>File size    : 1 bytes"},
        HeaderCase{"CommentWithOverride",
                   [] { return test::withComment(picture(), "gpj\xe2\x80\xae.exe\xe2\x80\x8b"); },
                   u"Comment      : gpj<U+202E>.exe<U+200B>"}),
    [](const auto& info) { return std::string(info.param.label); });

// The name is given as the bytes on disk, and the expected form is written out by hand, so a
// mistake in the program's own conversion cannot hide in the expectation.
struct NameCase {
    const char* label;
    const char* name;
    const char16_t* shown;
};

void PrintTo(const NameCase& c, std::ostream* out)
{
    *out << c.label;
}

class HostileName : public HostileText, public ::testing::WithParamInterface<NameCase> {};

// In a file name even a line feed becomes a visible sign, U+240A, so the whole name stays on one
// line wherever it is shown.
TEST_P(HostileName, ShowsAsItIsInLabelReportAndCaption)
{
    const std::string file = photos.file(GetParam().name);
    test::writeFile(file, picture());
    const QString shownName = QString::fromUtf16(GetParam().shown);
    const QString shownPath = displayText(photos.path()) + QLatin1Char('/') + shownName;

    open(file);
    ASSERT_EQ(form1.currentFile(), file) << memo().toStdString();
    doubleClickPreview();

    EXPECT_EQ(form1.Label1->text(), shownName);
    // The accessible name is what a screen reader is given, so it has to match the text on the
    // screen.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(form1.Label1)->text(QAccessible::Name),
              shownName);
    // value(0) gives an empty string when there are no lines, so an empty box fails the comparison
    // instead of reading out of range.
    EXPECT_EQ(shownLines().value(0), QStringLiteral("File name    : ") + shownPath);
    EXPECT_EQ(linesStartingWith(QStringLiteral("File name    : ")).size(), 1)
        << memo().toStdString();
    EXPECT_EQ(linesStartingWith(QStringLiteral("Resolution   : ")),
              QStringList{QStringLiteral("Resolution   : 24 x 16")})
        << memo().toStdString();
    EXPECT_TRUE(form2.isVisible());
    EXPECT_EQ(form2.windowTitle(), QStringLiteral("Picture --> ") + shownPath);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&form2)->text(QAccessible::Name),
              QStringLiteral("Picture --> ") + shownPath);
    // The picture's accessible name is the file name alone, while the window's caption has the
    // full path.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(form2.Image1)->text(QAccessible::Name),
              shownName);
    EXPECT_TRUE(takeReports().isEmpty());
}

TEST_P(HostileName, ShowsInTheErrorBoxAsInTheLabel)
{
    const std::string file = photos.file(GetParam().name);
    test::writeFile(file, picture());
    const QString shownPath = displayText(photos.path()) + QLatin1Char('/') +
                              QString::fromUtf16(GetParam().shown);
    open(file);
    ASSERT_EQ(form1.currentFile(), file) << memo().toStdString();
    // Nothing may be waiting here, so that the one report counted below can only come from the
    // double click.
    ASSERT_TRUE(takeReports().isEmpty());

    // The picture window reads the file again; gone, it is named in the error box.
    std::filesystem::remove(file);
    doubleClickPreview();

    const QStringList reports = takeReports();
    // Has to stop the test on a mismatch, since front() on an empty list is undefined.
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports.front().toStdString(),
              (QStringLiteral("Cannot open file ") + shownPath + '.').toStdString());
}

// The override case shows why such characters are spelled out: drawn as it is, U+202E would turn
// "fdp.jpg" round, and the name would seem to end in "gpj.pdf".
INSTANTIATE_TEST_SUITE_P(
    Names, HostileName,
    ::testing::Values(NameCase{"LineFeedForgingAField", "nl\nFile name    : fake.jpg",
                               u"nl\u240AFile name    : fake.jpg"},
                      NameCase{"LineFeedHidingTheRest", "holiday.jpg\nsecret-real-name.jpg",
                               u"holiday.jpg\u240Asecret-real-name.jpg"},
                      NameCase{"CarriageReturn", "cr\rname.jpg", u"cr\u240Dname.jpg"},
                      NameCase{"RightToLeftOverride",
                               "report\xe2\x80\xae"
                               "fdp.jpg",
                               u"report<U+202E>fdp.jpg"},
                      NameCase{"Tab", "a\tb.jpg", u"a\u2409b.jpg"}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace orvanta
