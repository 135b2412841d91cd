/*
 * Feeds raw report bytes to reportText() and compares the result with the expected UTF-16 text.
 * The cases fix how three rules combine: a NUL byte ends the text, CR LF, a lone CR and a lone LF
 * each become one line feed, and invalid UTF-8 becomes U+FFFD without swallowing the line break
 * after it.
 */
#include <ostream>
#include <string_view>

#include <gtest/gtest.h>

#include <QString>

#include "report/ReportText.h"

namespace orvanta {
namespace {

using namespace std::string_view_literals;

// The view carries its length, so bytes may contain NUL; text is read up to its terminating NUL.
struct TextCase {
    const char* name;
    std::string_view bytes;
    const char16_t* text;
};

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

// In "a\r\r\nb" the first CR stands alone and the second pairs with LF, giving two breaks. In
// "a\r\0\nb" the CR gives one break and the NUL hides the LF. The sv suffix keeps embedded NULs,
// and "\xff" is split from "b" because b would be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportTextTest,
    ::testing::Values(TextCase{"Empty", ""sv, u""},
                      TextCase{"PlainAscii", "File name : a.jpg"sv, u"File name : a.jpg"},
                      TextCase{"LineFeed", "a\nb\n"sv, u"a\nb\n"},
                      TextCase{"CarriageReturnLineFeedIsOneBreak", "a\r\nb\r\n"sv, u"a\nb\n"},
                      TextCase{"LineFeedCarriageReturnIsTwoBreaks", "a\n\rb"sv, u"a\n\nb"},
                      TextCase{"LoneCarriageReturn", "a\rb\r"sv, u"a\nb\n"},
                      TextCase{"CarriageReturnBeforeCrLf", "a\r\r\nb"sv, u"a\n\nb"},
                      TextCase{"BlankLinesKept", "\r\n\r\n\n"sv, u"\n\n\n"},
                      TextCase{"NulStopsTheText", "a\nb\0c\nd"sv, u"a\nb"},
                      TextCase{"LeadingNulGivesNothing", "\0abc"sv, u""},
                      TextCase{"NulRightAfterCarriageReturn", "a\r\0\nb"sv, u"a\n"},
                      TextCase{"InvalidByteBecomesReplacement",
                               "a\xff"
                               "b"sv,
                               u"a\uFFFDb"},
                      TextCase{"EachInvalidByteIsReplaced", "\xfe\xff"sv, u"\uFFFD\uFFFD"},
                      TextCase{"TruncatedSequenceKeepsLineFeed", "a\xc3\nb"sv, u"a\uFFFD\nb"},
                      TextCase{"TruncatedSequenceKeepsCrLf", "a\xc3\r\nb"sv, u"a\uFFFD\nb"},
                      TextCase{"TruncatedSequenceKeepsCarriageReturn", "a\xe2\x82\rb"sv,
                               u"a\uFFFD\uFFFD\nb"},
                      TextCase{"TwoByteSequenceKept", "caf\xc3\xa9"sv, u"caf\u00e9"},
                      TextCase{"ThreeByteSequenceKept", "\xe2\x82\xac 5"sv, u"\u20ac 5"},
                      TextCase{"FourByteSequenceKept", "\xf0\x9f\x98\x80\r\n"sv, u"\U0001F600\n"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace orvanta
