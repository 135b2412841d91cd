/*
 * Checks that a path turned into display text can be traced back to the file it came from. Each
 * case makes real folders and files in a scratch folder, shows the path as text and expects
 * pathShownAs to return the original bytes. A path with no file behind it has to come back
 * unchanged.
 */
#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/DisplayText.h"
#include "platform/ShownPath.h"
#include "support/JpegWriter.h"
#include "support/TestFiles.h"

namespace orvanta {
namespace {

/** How a dialog that knows only display text returns a path. */
std::string shown(const std::string& bytes)
{
    // The result is UTF-8, so a stray byte such as e9 cannot survive in it; the name on disk still
    // holds it.
    return displayText(bytes).toStdString();
}

struct ShownCase {
    const char* what;
    std::string folder;
    std::string name;
};

/** Makes `folder` below `top`, each of its parts in turn. */
std::string makeFolders(const std::string& top, const std::string& folder)
{
    std::string path = top;
    std::size_t start = 0;
    // "\xff/x\xfe" is made in two steps: the first part ends at index 1, the next starts at 2 and
    // finds no slash, so it runs to the size, 4. Then start becomes 5 and the loop ends.
    while (start < folder.size()) {
        const std::size_t slash = folder.find('/', start);
        const std::size_t end = slash == std::string::npos ? folder.size() : slash;
        path += "/" + folder.substr(start, end - start);
        EXPECT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
        start = end + 1;
    }
    return path;
}

void PrintTo(const ShownCase& c, std::ostream* out)
{
    *out << c.what;
}

class ShownPath : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ShownPath, FindsTheNameThatShowsSo)
{
    test::ScratchFolder scratch;
    const std::string folder = makeFolders(scratch.path(), GetParam().folder);
    test::writeFile(folder + "/" + GetParam().name, std::string("x"));
    // Another file beside it, so that the lookup has to pick.
    test::writeFile(folder + "/other.jpg", std::string("x"));
    const std::string path = folder + "/" + GetParam().name;
    EXPECT_EQ(pathShownAs(shown(path)), path);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ShownPath,
    ::testing::Values(ShownCase{"plain", "p", "a.jpg"},
                      ShownCase{"stray byte in the name", "p", "caf\xe9.jpg"},
                      ShownCase{"stray byte in the folder", "caf\xe9", "b.JPG"},
                      ShownCase{"both", "\xff/x\xfe", "\xe9t\xe9.jpg"},
                      ShownCase{"a real U+FFFD", "p", "a\xef\xbf\xbd.jpg"}));

TEST(ShownPathTyped, PathThatDoesNotExistStaysAsShown)
{
    test::ScratchFolder scratch;
    // The folder "nowhere" is not made, so the lookup has nothing to pick from.
    const std::string typed = scratch.file("nowhere/caf\xef\xbf\xbd.jpg");
    EXPECT_EQ(pathShownAs(typed), typed);
}

} // namespace
} // namespace orvanta
