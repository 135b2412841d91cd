#include <string>

#include <gtest/gtest.h>

#include <QChar>
#include <QString>

#include "platform/CaseCompare.h"

namespace orvanta {
namespace {

struct CaseCase {
    std::string a;
    std::string b;
    bool same;
};

void PrintTo(const CaseCase& c, std::ostream* out)
{
    *out << '"' << c.a << "\" vs \"" << c.b << '"';
}

class CaseCompare : public ::testing::TestWithParam<CaseCase> {};

TEST_P(CaseCompare, ComparesIgnoringCase)
{
    const CaseCase& c = GetParam();
    EXPECT_EQ(sameIgnoringCase(c.a, c.b), c.same);
    EXPECT_EQ(sameIgnoringCase(c.b, c.a), c.same) << "not symmetric";
}

INSTANTIATE_TEST_SUITE_P(
    Ascii, CaseCompare,
    ::testing::Values(CaseCase{"a", "a", true}, CaseCase{"a", "A", true}, CaseCase{"a", "b", false},
                      CaseCase{"STRASSE", "strasse", true},
                      CaseCase{"/p/Q/a.JPG", "/p/q/A.jpg", true},
                      CaseCase{"/p/a.jpg", "/p/a.jpeg", false}, CaseCase{"ab", "a", false},
                      CaseCase{"a", "", false}, CaseCase{"", "", true}, CaseCase{"@", "`", false},
                      CaseCase{"[", "{", false}, CaseCase{"a.jpg", "a.jpg ", false}));

INSTANTIATE_TEST_SUITE_P(
    BeyondAscii, CaseCompare,
    ::testing::Values(CaseCase{"/p/\xc3\x89.JPG", "/p/\xc3\xa9.jpg", true},     // É é
                      CaseCase{"\xc3\x89t\xc3\xa9", "\xc3\xa9T\xc3\x89", true}, // Été éTÉ
                      CaseCase{"\xc3\xa9", "e", false},                         // é e
                      CaseCase{"\xc3\xa9", "\xc3\xa8", false},                  // é è
                      CaseCase{"\xd0\x96", "\xd0\xb6", true},                   // Ж ж
                      CaseCase{"\xce\xa3", "\xcf\x82", true},                   // Σ ς
                      CaseCase{"\xe2\x84\xaa", "k", true}, // Kelvin sign, 3 bytes
                      CaseCase{"\xf0\x90\x90\x80", "\xf0\x90\x90\xa8", true}, // Deseret 𐐀 𐐨
                      // Simple folding maps one code point to one, so ß stays apart from "ss".
                      CaseCase{"stra\u00dfe", "STRASSE", false}));

INSTANTIATE_TEST_SUITE_P(
    InvalidBytes, CaseCompare,
    ::testing::Values(CaseCase{"/p/\xff.JPG", "/p/\xff.jpg", true},
                      CaseCase{"/p/\xff.jpg", "/p/\xfe.jpg", false},
                      CaseCase{"\xc3", "\xc3\xa9", false},     // cut short vs é
                      CaseCase{"\xc3\x41", "\xc3\x61", true},  // lone lead byte, then A/a
                      CaseCase{"\xc3\x41", "\xc3\xa9", false}, // not one sequence
                      CaseCase{"\xc3\x89", "\xe9", false},     // É vs Latin-1 é
                      CaseCase{"\xc3\x89", "\xc9", false},     // É vs Latin-1 É
                      CaseCase{"\xc9", "\xe9", false},         // Latin-1 É vs é
                      CaseCase{"\xc1\x81", "\xc1\xa1", false}, // overlong A vs a
                      CaseCase{"\xe0\x81\x81", "\xe0\x81\xa1", false},
                      CaseCase{"\xed\xa0\x80", "\xed\xa0\x80", true}, // surrogate, byte-equal
                      CaseCase{"\xf4\x90\x80\x80", "\xf4\x90\x80\x81", false}, // past U+10FFFF
                      CaseCase{"\x80", "\x80", true}, CaseCase{"\x80", "\x81", false},
                      CaseCase{"\xff", "\xc3\xbf", false})); // byte FF vs ÿ

// Each two-byte sequence must decode to the code point it encodes: a slip in the decoding would
// pair letters that Qt's folding keeps apart, or part letters it pairs, somewhere in this sweep
// of Latin and Greek letters against their neighbours and likely case partners.
TEST(CaseCompareSweep, MatchesQtFoldingAcrossLatinAndGreek)
{
    const auto utf8 = [](char32_t c) {
        const QString text = QString::fromUcs4(&c, 1);
        return text.toUtf8().toStdString();
    };
    for (char32_t a = 0xC0; a < 0x3FF; ++a) {
        for (char32_t b : {a + 1, a + 32, a - 32}) {
            const bool expected = QChar::toCaseFolded(a) == QChar::toCaseFolded(b);
            ASSERT_EQ(sameIgnoringCase(utf8(a), utf8(b)), expected)
                << std::hex << "U+" << static_cast<unsigned>(a) << " U+"
                << static_cast<unsigned>(b);
        }
    }
}

} // namespace
} // namespace orvanta
