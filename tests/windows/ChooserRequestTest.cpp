/*
 * Checks the pure string side of choosing a file: turning a file URI into a path, building the
 * name patterns, and filling in the request and its object path. Each group is a table of cases
 * run through one parameterized test, so a new case is normally one more row. The filter table
 * runs twice, once per matcher, so that the two routes cannot come to offer different names.
 */
#include <fnmatch.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>

#include "desktop/ChooserRequest.h"

namespace orvanta {
namespace {

// One URI and the path it must give; an empty optional means the URI has to be refused, which is
// not the same as giving an empty path.
struct UriCase {
    const char* uri;
    std::optional<std::string> path;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of its
// type; a failure then shows the URI instead of a dump of the struct's bytes.
void PrintTo(const UriCase& c, std::ostream* out)
{
    *out << '"' << c.uri << '"';
}

class FileUri : public ::testing::TestWithParam<UriCase> {};

TEST_P(FileUri, DecodesToTheFileSystemsBytes)
{
    EXPECT_EQ(pathFromFileUri(GetParam().uri), GetParam().path);
}

// Escapes become single bytes and are not re-encoded: %E9 and %e9 both give the one byte E9, while
// %C3%A9 gives two. Scheme and host match in any letter case, and the host may only be empty or
// localhost. Refused are the bare root, a cut-off or non-hex escape, and %00, which would end a C
// string early.
INSTANTIATE_TEST_SUITE_P(
    Uris, FileUri,
    ::testing::Values(UriCase{"file:///p/a.jpg", "/p/a.jpg"},
                      UriCase{"file:///p/caf%E9.jpg", "/p/caf\xe9.jpg"},
                      UriCase{"file:///p/caf%e9%20x.JPG", "/p/caf\xe9 x.JPG"},
                      UriCase{"file:///p/%C3%A9t%C3%A9.jpg", "/p/\xc3\xa9t\xc3\xa9.jpg"},
                      UriCase{"file:///p/100%25%23%3F.jpg", "/p/100%#?.jpg"},
                      UriCase{"file:///p/new%0Aline.jpg", "/p/new\nline.jpg"},
                      UriCase{"FILE://localhost/p/a.jpg", "/p/a.jpg"},
                      UriCase{"file://LocalHost/a.jpg", "/a.jpg"},
                      UriCase{"file://other/p/a.jpg", std::nullopt},
                      UriCase{"file://localhostx/a.jpg", std::nullopt},
                      UriCase{"https:///p/a.jpg", std::nullopt},
                      UriCase{"file:/p/a.jpg", std::nullopt}, UriCase{"file://", std::nullopt},
                      UriCase{"file:///", std::nullopt},
                      UriCase{"file:///p/a%2", std::nullopt},
                      UriCase{"file:///p/a%zz.jpg", std::nullopt},
                      UriCase{"file:///p/a%00b.jpg", std::nullopt}));

// Both routes of the Open offer the same files: Qt's dialog by its name filter, the desktop's
// chooser by the globs of the request (matched as GTK's chooser and the shell match them:
// case-sensitively).
enum class Matcher { QtDialog, PortalChooser };

bool qtDialogOffers(const char* name)
{
    // The patterns are what stands between the parentheses: section() keeps the text after the
    // first "(", chopped(1) drops the closing ")", and the blanks separate the globs. A label with
    // a parenthesis of its own would break this.
    const QStringList patterns = QString::fromStdString(qtNameFilter())
                                     .section(QLatin1Char('('), 1)
                                     .chopped(1)
                                     .split(QLatin1Char(' '));
    return std::any_of(patterns.begin(), patterns.end(), [&](const QString& pattern) {
        // The resulting expression is anchored at both ends, so "g.jpg.bak" does not match merely
        // because it contains ".jpg".
        const QRegularExpression expression(
            QRegularExpression::wildcardToRegularExpression(pattern));
        // The lone byte E9 is not valid UTF-8 and becomes a replacement character here; the
        // leading "*" still matches it, so the row holds for both matchers.
        return expression.match(QString::fromUtf8(name)).hasMatch();
    });
}

bool portalChooserOffers(const char* name)
{
    const std::vector<std::string> patterns = openRequest("", "", 1).patterns;
    return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& pattern) {
        // fnmatch returns 0 for a match, and without flags it compares letter case exactly;
        // any-case matching has to come from the bracket pairs in the pattern.
        return ::fnmatch(pattern.c_str(), name, 0) == 0;
    });
}

struct NameCase {
    const char* name;
    bool offered;
};

// The refused rows probe the edges of the patterns: "jpg" has no dot, "h.jpgx" has a letter too
// many, and "f.jpe" stops short of "jpeg".
const NameCase nameCases[] = {
    {"a.jpg", true},      {"a.JPG", true},       {"b.Jpeg", true},  {"c.jPeG", true},
    {"d.jpeg", true},     {"caf\xe9.JPG", true}, {"e.png", false},  {"f.jpe", false},
    {"g.jpg.bak", false}, {"jpg", false},        {"h.jpgx", false},
};

class JpegFilter : public ::testing::TestWithParam<std::tuple<Matcher, NameCase>> {};

TEST_P(JpegFilter, OffersJpegFilesInAnyLetterCase)
{
    const auto& [matcher, row] = GetParam();
    const bool offered =
        matcher == Matcher::QtDialog ? qtDialogOffers(row.name) : portalChooserOffers(row.name);
    EXPECT_EQ(offered, row.offered) << row.name;
}

// Combine varies its last parameter fastest, so the names run through once per matcher and the
// remainder gives the row. With 11 rows, index 13 is PortalChooser_2, the row of "b.Jpeg".
std::string jpegFilterLabel(const ::testing::TestParamInfo<JpegFilter::ParamType>& info)
{
    const Matcher matcher = std::get<0>(info.param);
    return std::string(matcher == Matcher::QtDialog ? "QtDialog" : "PortalChooser") + "_" +
           std::to_string(info.index % std::size(nameCases));
}

INSTANTIATE_TEST_SUITE_P(Names, JpegFilter,
                         ::testing::Combine(::testing::Values(Matcher::QtDialog,
                                                              Matcher::PortalChooser),
                                            ::testing::ValuesIn(nameCases)),
                         jpegFilterLabel);

TEST(ChooserPatterns, NameEachLetterInBothCasesAndMakeQtsFilter)
{
    EXPECT_EQ(anyCasePattern("jpg"), "*.[jJ][pP][gG]");
    // A character without letter case stays as it is, outside brackets.
    EXPECT_EQ(anyCasePattern("j2"), "*.[jJ]2");
    EXPECT_EQ(qtNameFilter(), "JPEG Images (*.[jJ][pP][gG] *.[jJ][pP][eE][gG])");
}

struct RequestCase {
    const char* lastChosen;
    std::optional<std::string> folder;
};

void PrintTo(const RequestCase& c, std::ostream* out)
{
    *out << '"' << c.lastChosen << '"';
}

class OpenRequest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(OpenRequest, AsksForOneJpegFileInTheFolderChosenLast)
{
    const ChooserRequest request = openRequest(GetParam().lastChosen, "x11:2a", 7);
    EXPECT_EQ(request.filterName, "JPEG Images");
    EXPECT_EQ(request.contentTypes, std::vector<std::string>{"image/jpeg"});
    EXPECT_EQ(request.currentFolder, GetParam().folder);
    EXPECT_FALSE(request.multiple);
    EXPECT_TRUE(request.modal);
    EXPECT_EQ(request.parentWindow, "x11:2a");
    EXPECT_EQ(request.handleToken, "orvanta7");
}

// The folder is what precedes the last slash, except that a file in the root gives "/" and not an
// empty string. Without a slash there is no folder to suggest, and the field stays unset.
INSTANTIATE_TEST_SUITE_P(Paths, OpenRequest,
                         ::testing::Values(RequestCase{"", std::nullopt},
                                           RequestCase{"/p/q/a.jpg", "/p/q"},
                                           RequestCase{"/a.jpg", "/"},
                                           RequestCase{"/p/caf\xe9/b.JPG", "/p/caf\xe9"},
                                           RequestCase{"a.jpg", std::nullopt}));

TEST(ChooserNames, ParentWindowAndRequestPath)
{
    // The window number is written in hex without a "0x". Number zero, or a platform other than
    // xcb, gives an empty handle.
    EXPECT_EQ(parentWindowHandle("xcb", 0x2a00003), "x11:2a00003");
    EXPECT_EQ(parentWindowHandle("xcb", 0), "");
    EXPECT_EQ(parentWindowHandle("wayland", 0x2a00003), "");
    EXPECT_EQ(parentWindowHandle("offscreen", 5), "");
    // The bus name loses its leading colon and its dot becomes an underscore, as neither may stand
    // in an element of a D-Bus object path.
    EXPECT_EQ(requestObjectPath(":1.42", "orvanta3"),
              "/org/freedesktop/portal/desktop/request/1_42/orvanta3");
}

} // namespace
} // namespace orvanta
