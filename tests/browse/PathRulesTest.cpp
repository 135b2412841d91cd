/*
 * Checks how a path is cut into folder and name, how the two are joined again, and which names
 * count as JPEG. Each table of cases feeds one parameterised test, and the round trip then holds
 * splitting and joining to each other. Paths are compared as plain bytes, so names that are not
 * UTF-8 sit among the cases.
 */
#include <string>

#include <gtest/gtest.h>

#include "browse/JpegExtension.h"
#include "platform/PathRules.h"

namespace orvanta {
namespace {

struct SplitCase {
    std::string path;
    std::string folder;
    std::string name;
};

// Google Test finds this by argument-dependent lookup and prints the path in a failure instead of
// a dump of the struct's bytes.
void PrintTo(const SplitCase& c, std::ostream* out)
{
    *out << '"' << c.path << '"';
}

class PathSplitting : public ::testing::TestWithParam<SplitCase> {};

TEST_P(PathSplitting, GivesFolderAndName)
{
    const SplitCase& c = GetParam();
    EXPECT_EQ(folderOf(c.path), c.folder);
    EXPECT_EQ(fileNameOf(c.path), c.name);
}

// The slash before the name belongs to neither part, except where it is the whole folder or
// follows another slash: "/p/q/a.jpg" gives "/p/q", but "/p//a.jpg" gives "/p//". joinPath adds no
// slash after one, so a folder cut to "/p/" would come back as "/p/a.jpg".
INSTANTIATE_TEST_SUITE_P(
    Paths, PathSplitting,
    ::testing::Values(SplitCase{"/p/q/a.jpg", "/p/q", "a.jpg"}, SplitCase{"/a.jpg", "/", "a.jpg"},
                      SplitCase{"//a.jpg", "//", "a.jpg"}, SplitCase{"a.jpg", "", "a.jpg"},
                      SplitCase{"p/a.jpg", "p", "a.jpg"}, SplitCase{"/p/q/", "/p/q", ""},
                      SplitCase{"/p//a.jpg", "/p//", "a.jpg"}, SplitCase{"/", "/", ""},
                      SplitCase{"", "", ""}, SplitCase{"/p/\xff\xfe.jpg", "/p", "\xff\xfe.jpg"},
                      SplitCase{"/p.d/a", "/p.d", "a"}));

struct JoinCase {
    std::string folder;
    std::string name;
    std::string joined;
};

void PrintTo(const JoinCase& c, std::ostream* out)
{
    *out << '"' << c.folder << "\" + \"" << c.name << '"';
}

class PathJoining : public ::testing::TestWithParam<JoinCase> {};

TEST_P(PathJoining, PutsExactlyOneSlashBetween)
{
    const JoinCase& c = GetParam();
    EXPECT_EQ(joinPath(c.folder, c.name), c.joined);
}

// An empty folder adds no slash, as "/a.jpg" would be a different file from "a.jpg". An empty name
// still gets one, so "/p" becomes "/p/".
INSTANTIATE_TEST_SUITE_P(
    Paths, PathJoining,
    ::testing::Values(JoinCase{"/p/q", "a.jpg", "/p/q/a.jpg"}, JoinCase{"/", "a.jpg", "/a.jpg"},
                      JoinCase{"/p/q/", "a.jpg", "/p/q/a.jpg"}, JoinCase{"//", "a.jpg", "//a.jpg"},
                      JoinCase{"", "a.jpg", "a.jpg"}, JoinCase{"p", "a.jpg", "p/a.jpg"},
                      JoinCase{"/p", "", "/p/"}));

// Splitting a path and joining the parts again gives the path back wherever the folder is not
// empty, which ties the three functions to each other.
TEST(PathRoundTrip, JoiningTheSplitPartsGivesThePathBack)
{
    for (const std::string path : {"/p/q/a.jpg", "/a.jpg", "//a.jpg", "p/a.jpg", "/p/\xff.jpg"})
        EXPECT_EQ(joinPath(folderOf(path), fileNameOf(path)), path) << path;
}

struct ExtensionCase {
    std::string name;
    bool isJpeg;
};

void PrintTo(const ExtensionCase& c, std::ostream* out)
{
    *out << '"' << c.name << '"';
}

class JpegExtension : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(JpegExtension, IsRecognised)
{
    EXPECT_EQ(hasJpegExtension(GetParam().name), GetParam().isJpeg);
}

// Only the part from the last dot counts, in upper or lower case, so "c.b.jpg" passes and
// "f.jpg.bak" does not. Nothing is trimmed: a trailing space or line feed makes the name no JPEG.
INSTANTIATE_TEST_SUITE_P(
    Names, JpegExtension,
    ::testing::Values(
        ExtensionCase{"a.jpg", true}, ExtensionCase{"a.JPG", true}, ExtensionCase{"b.Jpeg", true},
        ExtensionCase{"b.jpeg", true}, ExtensionCase{"b.JPEG", true}, ExtensionCase{"c.jPg", true},
        ExtensionCase{"c.b.jpg", true}, ExtensionCase{".jpg", true}, ExtensionCase{".JPEG", true},
        ExtensionCase{"\xff\xfe.jpg", true}, ExtensionCase{"a b.jpg", true},
        ExtensionCase{"d.jpe", false}, ExtensionCase{"e.jfif", false},
        ExtensionCase{"f.jpg.bak", false}, ExtensionCase{"jpg", false}, ExtensionCase{"", false},
        ExtensionCase{"g.", false}, ExtensionCase{"h.jpgx", false}, ExtensionCase{"i.xjpg", false},
        ExtensionCase{"jjpg", false}, ExtensionCase{"k.jp g", false},
        ExtensionCase{"n.jpg\n", false}, ExtensionCase{"o.jpg ", false}));

} // namespace
} // namespace orvanta
