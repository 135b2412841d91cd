/*
 * Checks linesAfterLineEnds, which takes a file's text and a list of lines and answers, in the
 * list's order, whether each line directly follows an LF somewhere in the text. A table of
 * hand-written cases fixes the edges: the file's start, its end, empty lines, repeats and shared
 * prefixes. A seeded random test then compares the function with a plain substring search on many
 * small inputs.
 */
#include <cstddef>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "report/LinesInFile.h"

namespace orvanta {
namespace {

using namespace std::string_view_literals;

// held[i] is the answer expected for lines[i], so both lists have the same length. The views point
// into string literals, which outlive the test run.
struct HeldCase {
    const char* name;
    std::string_view file;
    std::vector<std::string_view> lines;
    std::vector<bool> held;
};

void PrintTo(const HeldCase& c, std::ostream* os)
{
    *os << c.name;
}

class LinesAfterLineEnds : public ::testing::TestWithParam<HeldCase> {};

TEST_P(LinesAfterLineEnds, AreFound)
{
    const HeldCase& c = GetParam();
    // Comparing whole vectors also fails a result of the wrong length or order.
    EXPECT_EQ(linesAfterLineEnds(c.file, c.lines), c.held);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinesAfterLineEnds,
    ::testing::Values(
        HeldCase{"NoLines", "a\nb"sv, {}, {}},
        HeldCase{"AfterAnLf", "x\nabc"sv, {"abc"sv, "bc"sv}, {true, false}},
        HeldCase{"AtTheFilesStartIsNotAfterAnLf", "abc\n"sv, {"abc"sv}, {false}},
        HeldCase{"StartOfWhatFollows", "\nabcdef"sv, {"abc"sv}, {true}},
        HeldCase{"RunsPastTheFilesEnd", "\nab"sv, {"abc"sv}, {false}},
        HeldCase{"RunsPastTheNextLf", "\nab\nc"sv, {"abc"sv, "c"sv}, {false, true}},
        HeldCase{"AfterAnyOfManyLfs", "\nzz\nzy\nabc\n"sv, {"abc"sv, "zy"sv, "zz"sv, "zx"sv},
                 {true, true, true, false}},
        HeldCase{"PrefixesOfEachOther", "\nab"sv, {"abc"sv, "a"sv, "ab"sv, ""sv},
                 {false, true, true, true}},
        HeldCase{"SameLineTwice", "\nab"sv, {"ab"sv, "ab"sv}, {true, true}},
        HeldCase{"SharingALongStart", "\nlong shared startB"sv,
                 {"long shared startA"sv, "long shared startB"sv, "long shared startC"sv},
                 {false, true, false}},
        HeldCase{"BytesAboveAscii", "\n\xff\x80"sv, {"\xff\x80"sv, "\x80"sv, "\xff"sv},
                 {true, false, true}},
        HeldCase{"EmptyLineNeedsAnLf", "abc"sv, {""sv}, {false}}),
    [](const ::testing::TestParamInfo<HeldCase>& info) { return std::string(info.param.name); });

/** Whether "\n" + line is in file, the plain way. */
bool heldPlainly(std::string_view file, std::string_view line)
{
    // An empty line makes the needle a lone LF, so it is held exactly when the file has one: "abc"
    // gives false, "\nab" true.
    return file.find("\n" + std::string(line)) != std::string_view::npos;
}

// The length runs from 0 to `most` inclusive; `alphabet` must not be empty, or size() - 1 would
// wrap round.
std::string randomText(std::mt19937& random, std::size_t most, std::string_view alphabet)
{
    std::string text(std::uniform_int_distribution<std::size_t>(0, most)(random), ' ');
    for (char& c : text)
        c = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
    return text;
}

// Few letters make many lines share their starts, where a walk down sorted lines goes wrong.
TEST(LinesAfterLineEndsAtRandom, FindWhatAPlainSearchFinds)
{
    // The fixed seed repeats the same inputs on each run with the same standard library, so a
    // reported round can be reproduced.
    std::mt19937 random(20270103);
    for (int round = 0; round < 2000; ++round) {
        const std::string file = randomText(random, 40, "\nab");
        std::vector<std::string> texts(std::uniform_int_distribution<int>(1, 8)(random));
        for (std::string& text : texts)
            text = randomText(random, 6, "ab");
        // These views point into `texts`, which must stay unchanged from here on.
        const std::vector<std::string_view> lines(texts.begin(), texts.end());
        const std::vector<bool> held = linesAfterLineEnds(file, lines);
        for (std::size_t i = 0; i < lines.size(); ++i)
            ASSERT_EQ(held[i], heldPlainly(file, lines[i]))
                << "round " << round << ", line \"" << lines[i] << "\"";
    }
}

} // namespace
} // namespace orvanta
