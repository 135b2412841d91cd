/*
 * Tests opening a picture and stepping through its folder's list, on real files in a scratch
 * folder and on lists made in memory. openChosenFile() fills a list and an index that the caller
 * owns; the step functions then move that index, and the find functions search a list alone. An
 * index of -1 means the chosen file is not in the list, while a list without a value means that no
 * folder was opened, which is not the same as an empty list. The file system decides the listing
 * order, so tests with several listed files look entries up through the index instead of expecting
 * a fixed position.
 */
#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "browse/FileList.h"
#include "browse/FolderListing.h"
#include "platform/CaseCompare.h"
#include "support/JpegWriter.h"
#include "support/TestFiles.h"

namespace orvanta {
namespace {

// Gives an empty string when getcwd() fails, which SetUp() turns into a failed test.
std::string currentDirectory()
{
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

// Resolves symbolic links, because getcwd() reports a path without them: a scratch folder reached
// through a link would otherwise not compare equal to currentDirectory(). Empty when the path does
// not exist.
std::string realPath(const std::string& path)
{
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// The contents are not JPEG data, as the tests here expect files to be listed by their names
// alone.
void makeFile(const std::string& path)
{
    test::writeFile(path, std::string("picture"));
}

/** Every Open changes the current directory, so each test puts it back. */
class OpenChosenFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Noted before the test's first Open, which changes the current directory.
        startDirectory_ = currentDirectory();
        ASSERT_FALSE(startDirectory_.empty());
        ASSERT_EQ(::mkdir(programFolder_.c_str(), 0755), 0);
    }
    // Runs before the members are destroyed, so the process has left the scratch folder by the
    // time scratch_ goes.
    void TearDown() override { ASSERT_EQ(::chdir(startDirectory_.c_str()), 0); }

    /** A folder holding the given files, which are made in this order. */
    std::string makeFolder(const std::string& name, const std::vector<std::string>& files)
    {
        const std::string folder = scratch_.file(name);
        // EXPECT rather than ASSERT, which returns no value and so does not compile in a function
        // that returns one.
        EXPECT_EQ(::mkdir(folder.c_str(), 0755), 0);
        for (const std::string& file : files)
            makeFile(folder + "/" + file);
        return folder;
    }

    // Must stay above programFolder_, whose initialiser calls it: members are initialised in the
    // order they are declared.
    test::ScratchFolder scratch_;
    const std::string programFolder_ = scratch_.file("program");
    std::optional<FileNames> list_;
    std::int32_t index_ = 0;

private:
    std::string startDirectory_;
};

// The program's own list and position, as a program that has opened nothing holds them (CTest
// runs each test in a process of its own, and no other test here touches them): no folder is
// opened, which the steps must tell from an opened folder that is empty.
TEST_F(OpenChosenFile, AtStartNoFolderIsOpenedSoStepsGiveNothing)
{
    ASSERT_FALSE(FileList.has_value()) << "the program starts with a list";
    ASSERT_EQ(FileIndex, 0);
    EXPECT_EQ(stepForward(FileList, FileIndex), std::nullopt);
    EXPECT_EQ(FileIndex, 0);
    EXPECT_EQ(stepBack(FileList, FileIndex), std::nullopt);
    EXPECT_EQ(FileIndex, 0);
    EXPECT_FALSE(FileList.has_value()) << "a step made a list";

    // The same pair now takes a real Open, which shows that the steps before it left the pair
    // usable.
    const std::string folder = makeFolder("photos", {"a.jpg"});
    EXPECT_EQ(openChosenFile(folder + "/a.jpg", FileList, FileIndex, programFolder_),
              folder + "/a.jpg");
    EXPECT_EQ(FileList, FileNames{folder + "/a.jpg"});
    EXPECT_EQ(FileIndex, 0);
    // FileIndex is already 0, since the folder held one picture, so dropping the list brings back
    // the starting state.
    FileList.reset();
}

TEST_F(OpenChosenFile, FindsTheChosenFileInItsFolder)
{
    const std::string folder = makeFolder("photos", {"a.jpg", "b.jpg", "c.jpg", "notes.txt"});

    const std::optional<Path> opened =
        openChosenFile(folder + "/b.jpg", list_, index_, programFolder_);

    ASSERT_TRUE(list_.has_value());
    // Compares the order too, which holds because nothing changes the folder between the two
    // reads.
    EXPECT_EQ(*list_, listJpegFiles(folder));
    // Ends the test on -1, which the cast below would turn into a huge position.
    ASSERT_GE(index_, 0);
    EXPECT_EQ((*list_)[static_cast<std::size_t>(index_)], folder + "/b.jpg");
    EXPECT_EQ(opened, folder + "/b.jpg");
}

// A file's name as made on disk, and the name asked for, which may differ from it in case.
struct SpellingCase {
    std::string onDisk;
    std::string chosen;
};

void PrintTo(const SpellingCase& c, std::ostream* out)
{
    *out << '"' << c.chosen << "\" for \"" << c.onDisk << '"';
}

class OpenChosenFileSpelling : public OpenChosenFile,
                               public ::testing::WithParamInterface<SpellingCase> {};

TEST_P(OpenChosenFileSpelling, GivesTheEntryAsTheListingSpellsIt)
{
    // The second picture gives the search something to pass over, so that returning just any entry
    // could fail.
    const std::string folder = makeFolder("photos", {"other.jpg", GetParam().onDisk});

    const std::optional<Path> opened =
        openChosenFile(folder + "/" + GetParam().chosen, list_, index_, programFolder_);

    // The result carries the spelling on disk: asking for "photo.jpg" where "Photo.JPG" exists
    // must give the path ending in "Photo.JPG".
    EXPECT_EQ(opened, folder + "/" + GetParam().onDisk);
    ASSERT_GE(index_, 0);
    EXPECT_EQ((*list_)[static_cast<std::size_t>(index_)], folder + "/" + GetParam().onDisk);
}

// Covers ASCII letters, accented letters in UTF-8, and bytes that are not valid UTF-8, where the
// ASCII extension must still match whatever its case. The last row is an exact match.
INSTANTIATE_TEST_SUITE_P(Names, OpenChosenFileSpelling,
                         ::testing::Values(SpellingCase{"Photo.JPG", "photo.jpg"},
                                           SpellingCase{"photo.jpeg", "PHOTO.JPEG"},
                                           SpellingCase{"\xc3\x89t\xc3\xa9.jpg",
                                                        "\xc3\xa9T\xc3\x89.JPG"},
                                           SpellingCase{"\xff\xfe.JPG", "\xff\xfe.jpg"},
                                           SpellingCase{"same.jpg", "same.jpg"}));

TEST_F(OpenChosenFile, GivesNothingWhenTheChosenFileIsNotListed)
{
    const std::string folder = makeFolder("photos", {"a.jpg", "b.txt", "c.jpg.bak"});
    // "b.txt" and "c.jpg.bak" exist but are not listed as pictures. The last name is "á.jpg",
    // which must not match "a.jpg": case is ignored, accents are not.
    for (const std::string chosen : {"missing.jpg", "b.txt", "c.jpg.bak", "\xc3\xa1.jpg"}) {
        // Set afresh in each round, so that the -1 below must have been written by this call and
        // is not left from the round before.
        index_ = 5;
        EXPECT_EQ(openChosenFile(folder + "/" + chosen, list_, index_, programFolder_),
                  std::nullopt)
            << chosen;
        EXPECT_EQ(index_, -1) << chosen;
        // The folder was still read: a failed choice leaves its listing in place, with no current
        // entry.
        EXPECT_EQ(list_, FileNames{folder + "/a.jpg"}) << chosen;
    }
}

TEST_F(OpenChosenFile, AFolderThatCannotBeListedLeavesAnEmptyList)
{
    makeFile(scratch_.file("plain.jpg"));
    // A folder that does not exist, a plain file used as a folder, and a name with no folder part.
    for (const std::string& chosen :
         {scratch_.file("missing/a.jpg"), scratch_.file("plain.jpg/a.jpg"), std::string("a.jpg")}) {
        // Starts without a value in each round, so that the checks below show the call itself
        // storing an empty list.
        std::optional<FileNames> list;
        std::int32_t index = 0;
        EXPECT_FALSE(list.has_value());

        EXPECT_EQ(openChosenFile(chosen, list, index, programFolder_), std::nullopt) << chosen;

        EXPECT_TRUE(list.has_value()) << chosen;
        EXPECT_EQ(list, FileNames{}) << chosen;
        EXPECT_EQ(index, -1) << chosen;
    }
}

TEST_F(OpenChosenFile, ASecondOpenReplacesTheWholeList)
{
    const std::string first = makeFolder("first", {"a.jpg", "b.jpg", "c.jpg"});
    // Shorter than the first folder's list, so entries left over from the first Open would show in
    // the comparison.
    const std::string second = makeFolder("second", {"d.jpg", "e.jpg"});
    openChosenFile(first + "/c.jpg", list_, index_, programFolder_);
    ASSERT_EQ(list_->size(), 3u);

    const std::optional<Path> opened =
        openChosenFile(second + "/e.jpg", list_, index_, programFolder_);

    EXPECT_EQ(*list_, listJpegFiles(second));
    EXPECT_EQ(opened, second + "/e.jpg");
    EXPECT_EQ((*list_)[static_cast<std::size_t>(index_)], second + "/e.jpg");
}

TEST_F(OpenChosenFile, MakesTheProgramFolderCurrent)
{
    const std::string folder = makeFolder("photos", {"a.jpg"});

    openChosenFile(folder + "/a.jpg", list_, index_, programFolder_);

    EXPECT_EQ(currentDirectory(), realPath(programFolder_));
}

TEST_F(OpenChosenFile, StaysInTheCurrentFolderWhenTheProgramFolderIsGone)
{
    const std::string folder = makeFolder("photos", {"a.jpg"});
    // Moves away from the directory the test started in, so that staying put can be told from
    // going back there.
    ASSERT_EQ(::chdir(folder.c_str()), 0);

    // "gone" is never made, so it cannot become the current directory; the Open must succeed all
    // the same.
    const std::optional<Path> opened =
        openChosenFile(folder + "/a.jpg", list_, index_, scratch_.file("gone"));

    EXPECT_EQ(currentDirectory(), realPath(folder));
    EXPECT_EQ(opened, folder + "/a.jpg");
    EXPECT_EQ(index_, 0);
}

// Linux file systems keep names that differ only in case apart, so both can be listed: the one
// spelt exactly as chosen is the one opened, whichever the listing gives first; only a name that
// matches none exactly falls back to the first entry equal to it ignoring case.
struct TwinCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters and
    // digits.
    const char* label;
    std::vector<std::string> made; // in this order
    std::string chosen;
    std::string opened; // empty: the first listed of the names equal ignoring case
};

void PrintTo(const TwinCase& c, std::ostream* out)
{
    *out << '"' << c.chosen << '"';
}

class OpenChosenTwin : public OpenChosenFile, public ::testing::WithParamInterface<TwinCase> {};

TEST_P(OpenChosenTwin, TheExactSpellingWinsOverCaseVariants)
{
    const TwinCase& c = GetParam();
    const std::string folder = makeFolder("photos", c.made);
    std::string expected = c.opened.empty() ? std::string() : folder + "/" + c.opened;
    // Which twin comes first depends on the file system, so the expected entry is worked out from
    // the listing instead of being written in the table.
    if (expected.empty()) {
        for (const Path& entry : listJpegFiles(folder)) {
            if (sameIgnoringCase(entry, folder + "/" + c.chosen)) {
                expected = entry;
                break;
            }
        }
    }
    // Guards the search above: with no match, the comparison below would be against an empty path.
    ASSERT_FALSE(expected.empty());

    const std::optional<Path> opened =
        openChosenFile(folder + "/" + c.chosen, list_, index_, programFolder_);

    EXPECT_EQ(opened, expected);
    ASSERT_GE(index_, 0);
    EXPECT_EQ((*list_)[static_cast<std::size_t>(index_)], expected);
}

// Both twins, made in opposite orders in the two lists, so that an exact match does not win merely
// by being made first.
const std::vector<std::string> kTwins = {"x.jpg", "Twin.jpg", "y.jpg", "twin.JPG"};
const std::vector<std::string> kTwinsOtherOrder = {"twin.JPG", "x.jpg", "Twin.jpg"};

// For example, "TWIN.jpg" equals both "Twin.jpg" and "twin.JPG" ignoring case and neither exactly,
// so its `opened` is empty and the first one listed is expected.
INSTANTIATE_TEST_SUITE_P(
    Names, OpenChosenTwin,
    ::testing::Values(TwinCase{"Upper", kTwins, "Twin.jpg", "Twin.jpg"},
                      TwinCase{"Lower", kTwins, "twin.JPG", "twin.JPG"},
                      TwinCase{"UpperMadeLast", kTwinsOtherOrder, "Twin.jpg", "Twin.jpg"},
                      TwinCase{"LowerMadeFirst", kTwinsOtherOrder, "twin.JPG", "twin.JPG"},
                      TwinCase{"NeitherExactlyUpper", kTwins, "TWIN.jpg", ""},
                      TwinCase{"NeitherExactlyLower", kTwins, "twin.jpg", ""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(FindChosen, ExactEntryFirstThenTheFirstEqualIgnoringCase)
{
    const FileNames list = {"/p/B.jpg", "/p/a.jpg", "/p/b.JPG", "/p/b.jpg", "/p/\xff.jpg"};
    // Entries 0 and 2 equal this name ignoring case and come earlier, yet the exact entry 3 must
    // win.
    EXPECT_EQ(findChosen(list, "/p/b.jpg"), 3);
    EXPECT_EQ(findChosen(list, "/p/b.JPG"), 2);
    EXPECT_EQ(findChosen(list, "/p/B.jpg"), 0);
    EXPECT_EQ(findChosen(list, "/p/B.JPG"), 0) << "no exact entry: the first ignoring case";
    // The folder part is compared ignoring case as well.
    EXPECT_EQ(findChosen(list, "/P/A.JPG"), 1);
    EXPECT_EQ(findChosen(list, "/p/\xff.JPG"), 4);
    EXPECT_EQ(findChosen(list, "/p/c.jpg"), -1);
    EXPECT_EQ(findChosen({}, "/p/a.jpg"), -1);
}

TEST(FindIgnoringCase, FindsTheFirstEqualEntryOrNone)
{
    const FileNames list = {"/p/a.jpg", "/p/B.jpg", "/p/b.JPG", "/p/\xff.jpg"};
    EXPECT_EQ(findIgnoringCase(list, "/p/a.jpg"), 0);
    EXPECT_EQ(findIgnoringCase(list, "/P/A.JPG"), 0);
    // Entries 1 and 2 both match, and the earlier one is given.
    EXPECT_EQ(findIgnoringCase(list, "/p/b.jpg"), 1);
    EXPECT_EQ(findIgnoringCase(list, "/p/\xff.JPG"), 3);
    // Bytes that are not valid UTF-8 match only themselves, so FE does not find the entry with FF.
    EXPECT_EQ(findIgnoringCase(list, "/p/\xfe.jpg"), -1);
    EXPECT_EQ(findIgnoringCase(list, "/p/c.jpg"), -1);
    EXPECT_EQ(findIgnoringCase({}, "/p/a.jpg"), -1);
}

// A long list in which the names differ only in their number. The first search has its match at
// the very end, and the second has none, so neither can stop early.
TEST(FindIgnoringCase, FindsTheLastOfAHundredThousandEntries)
{
    FileNames list;
    for (int i = 0; i < 100000; ++i)
        list.push_back("/photos/\xc3\x89t\xc3\xa9 " + std::to_string(i) + ".jpg");

    EXPECT_EQ(findIgnoringCase(list, "/PHOTOS/\xc3\xa9T\xc3\x89 99999.JPG"), 99999);
    EXPECT_EQ(findIgnoringCase(list, "/photos/\xc3\xa9t\xc3\xa9 100000.jpg"), -1);
}

// The whole state table of the Back and Forward steps: where the index goes and which entry,
// if any, each step gives. Entries are named by their position in the list.
struct StepCase {
    // Serves both as the text of a failure message and as the test's name, so it must be a valid
    // name.
    const char* state;
    std::optional<int> count; // none: no folder opened yet
    std::int32_t index;
    // Both steps are described from the same starting `index`; Forward does not follow on from
    // Back.
    std::int32_t indexAfterBack;
    std::optional<int> entryAfterBack;
    std::int32_t indexAfterForward;
    std::optional<int> entryAfterForward;
};

void PrintTo(const StepCase& c, std::ostream* out)
{
    *out << c.state;
}

class Stepping : public ::testing::TestWithParam<StepCase> {};

// Keeps the two empty states apart: no count gives no list, while a count of 0 gives a list with
// no entries.
std::optional<FileNames> listOf(std::optional<int> count)
{
    if (!count)
        return std::nullopt;
    FileNames list;
    for (int i = 0; i < *count; ++i)
        list.push_back("/p/" + std::to_string(i) + ".jpg");
    return list;
}

// A position needs a list that has a value and an entry there. The table keeps to this by giving
// positions only in rows with three entries.
std::optional<Path> entryOf(const std::optional<FileNames>& list, std::optional<int> position)
{
    if (!position)
        return std::nullopt;
    return (*list)[static_cast<std::size_t>(*position)];
}

TEST_P(Stepping, MovesAsTheStateTableSays)
{
    const StepCase& c = GetParam();
    const std::optional<FileNames> list = listOf(c.count);

    std::int32_t index = c.index;
    const std::optional<Path> back = stepBack(list, index);
    EXPECT_EQ(index, c.indexAfterBack) << "Back";
    EXPECT_EQ(back, entryOf(list, c.entryAfterBack)) << "Back";

    // Undoes the Back step, so that Forward starts from the state in the table.
    index = c.index;
    const std::optional<Path> forward = stepForward(list, index);
    EXPECT_EQ(index, c.indexAfterForward) << "Forward";
    EXPECT_EQ(forward, entryOf(list, c.entryAfterForward)) << "Forward";

    EXPECT_EQ(list, listOf(c.count)) << "a step changed the list";
}

constexpr std::nullopt_t none = std::nullopt;

// With three entries, index 1 goes to 0 or 2 and gives the entry there, while Forward from 2 stays
// at 2 and gives nothing. From -1, Forward enters the list at 0, but Back stays at -1.
INSTANTIATE_TEST_SUITE_P(States, Stepping,
                         ::testing::Values(StepCase{"NoFolderOpened", none, 0, 0, none, 0, none},
                                           StepCase{"EmptyList", 0, -1, -1, none, -1, none},
                                           StepCase{"NotListedWithThree", 3, -1, -1, none, 0, 0},
                                           StepCase{"OnlyEntry", 1, 0, 0, none, 0, none},
                                           StepCase{"FirstOfThree", 3, 0, 0, none, 1, 1},
                                           StepCase{"MiddleOfThree", 3, 1, 0, 0, 2, 2},
                                           StepCase{"LastOfThree", 3, 2, 1, 1, 2, none}),
                         [](const ::testing::TestParamInfo<StepCase>& info) {
                             return std::string(info.param.state);
                         });

} // namespace
} // namespace orvanta
