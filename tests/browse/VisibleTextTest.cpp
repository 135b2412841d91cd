/*
 * Feeds byte strings to visibleText and compares the result with the exact text expected. Each row
 * is run twice, with the default tab handling and with Tabs::Kept, and its two expectations differ
 * only where the input holds a tab. C0 controls and delete become one-character control pictures,
 * while C1 controls, line separators, bidi controls and zero-width characters are spelled out as
 * <U+XXXX>.
 */
#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include <QString>

#include "platform/VisibleText.h"

namespace orvanta {
namespace {

using namespace std::string_view_literals;

struct MarkCase {
    const char* name;
    // The sv literals carry their length, and the views stay valid because string literals live as
    // long as the program.
    std::string_view bytes;
    // Must end in a null, since fromUtf16 is called without a length.
    const char16_t* marked; // tabs marked, as for a file name
    const char16_t* tabsKept;
};

void PrintTo(const MarkCase& c, std::ostream* os)
{
    *os << c.name;
}

class VisibleTextTest : public ::testing::TestWithParam<MarkCase> {};

TEST_P(VisibleTextTest, ShowsMarks)
{
    const MarkCase& c = GetParam();
    EXPECT_EQ(visibleText(c.bytes), QString::fromUtf16(c.marked));
    EXPECT_EQ(visibleText(c.bytes, Tabs::Kept), QString::fromUtf16(c.tabsKept));
}

// A C0 control maps to U+2400 plus its code, so 0x0A gives U+240A and 0x1F gives U+241F; delete,
// 0x7F, gives U+2421 instead. Some literals are split because a hex escape swallows all hex digits
// after it: "\xa8" directly followed by b would read as \xa8b. In InvalidUtf8 the two bad bytes
// give two U+FFFD, one each.
INSTANTIATE_TEST_SUITE_P(
    Cases, VisibleTextTest,
    ::testing::Values(
        MarkCase{"Empty", ""sv, u"", u""},
        MarkCase{"Plain", "holiday & more.jpg"sv, u"holiday & more.jpg", u"holiday & more.jpg"},
        MarkCase{"LineFeed", "holiday.jpg\nsecret-real-name.jpg"sv,
                 u"holiday.jpg\u240Asecret-real-name.jpg",
                 u"holiday.jpg\u240Asecret-real-name.jpg"},
        MarkCase{"CarriageReturn", "cr\rname.jpg"sv, u"cr\u240Dname.jpg", u"cr\u240Dname.jpg"},
        MarkCase{"CrLf", "a\r\nb"sv, u"a\u240D\u240Ab", u"a\u240D\u240Ab"},
        MarkCase{"Tab", "a\tb"sv, u"a\u2409b", u"a\tb"},
        MarkCase{"FirstAndLastC0", "\x01\x1f"sv, u"\u2401\u241F", u"\u2401\u241F"},
        MarkCase{"Delete", "a\x7f"sv, u"a\u2421", u"a\u2421"},
        MarkCase{"C1", "\xc2\x80\xc2\x85\xc2\x9f"sv, u"<U+0080><U+0085><U+009F>",
                 u"<U+0080><U+0085><U+009F>"},
        MarkCase{"Separators",
                 "a\xe2\x80\xa8"
                 "b\xe2\x80\xa9"sv,
                 u"a<U+2028>b<U+2029>", u"a<U+2028>b<U+2029>"},
        MarkCase{"RightToLeftOverride",
                 "report\xe2\x80\xae"
                 "fdp.jpg"sv,
                 u"report<U+202E>fdp.jpg", u"report<U+202E>fdp.jpg"},
        MarkCase{"BidiControls",
                 "\xd8\x9c\xe2\x80\x8e\xe2\x80\x8f\xe2\x80\xaa\xe2\x81\xa6\xe2\x81\xa9"sv,
                 u"<U+061C><U+200E><U+200F><U+202A><U+2066><U+2069>",
                 u"<U+061C><U+200E><U+200F><U+202A><U+2066><U+2069>"},
        MarkCase{"ZeroWidth", "\xe2\x80\x8b\xe2\x80\x8c\xe2\x80\x8d\xe2\x81\xa0\xef\xbb\xbf"sv,
                 u"<U+200B><U+200C><U+200D><U+2060><U+FEFF>",
                 u"<U+200B><U+200C><U+200D><U+2060><U+FEFF>"},
        MarkCase{"FormatBeyondTheBasicPlane", "a\xf3\xa0\x80\x81"sv, u"a<U+E0001>", u"a<U+E0001>"},
        MarkCase{"InvalidUtf8", "caf\xe9\xff.jpg"sv, u"caf\uFFFD\uFFFD.jpg",
                 u"caf\uFFFD\uFFFD.jpg"},
        MarkCase{"OtherScriptsKept",
                 "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xf0\x9f\x98\x80 caf\xc3\xa9"sv,
                 u"\u05e9\u05dc\u05d5\u05dd \U0001F600 caf\u00e9",
                 u"\u05e9\u05dc\u05d5\u05dd \U0001F600 caf\u00e9"}),
    [](const ::testing::TestParamInfo<MarkCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace orvanta
