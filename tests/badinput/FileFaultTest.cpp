// Files that go away or turn unreadable while the user looks at their folder.

#include <cstdio>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/BadInputFixture.h"

namespace orvanta {
namespace {

// Each test starts with a two-photo album listed and its front entry on show, so forward() asks
// for `other` and back() for `shownFirst`.
class FileFault : public test::BadInputTest {
protected:
    void SetUp() override
    {
        BadInputTest::SetUp();
        folder = photos.file("album");
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        first = test::writeJpeg(folder + "/first.jpg", {.width = 30, .height = 20});
        second = test::writeJpeg(folder + "/second.jpg", {.width = 12, .height = 10});
        open(first);
        ASSERT_TRUE(takeReports().isEmpty());
        ASSERT_EQ(FileList->size(), 2u);
        // Stepping from the first listed file reaches the other one.
        open(FileList->front());
        // Taken from the list, not assumed: if second.jpg is listed first, it is `shownFirst` and
        // first.jpg is `other`.
        shownFirst = FileList->front();
        other = FileList->back();
    }

    // After a failed load the report and the picture belong to different files: the memo follows
    // `path`, the picture stays `stillShown`.
    void expectCannotOpen(const std::string& path, const std::string& stillShown)
    {
        EXPECT_EQ(takeReports(), QStringList{message("Cannot open file " + path)});
        EXPECT_EQ(memo(), reportFor(path)) << "the tool's report still shows";
        EXPECT_EQ(form1.currentFile(), stillShown);
    }

    std::string folder;
    std::string first;
    std::string second;
    std::string shownFirst;
    std::string other;
};

TEST_F(FileFault, FileRemovedBetweenListingAndStep)
{
    ASSERT_EQ(::unlink(other.c_str()), 0);
    forward();
    expectCannotOpen(other, shownFirst);
    // The step counts although its picture failed, which is why back() then lands on `shownFirst`.
    EXPECT_EQ(FileIndex, 1);

    back();
    EXPECT_TRUE(takeReports().isEmpty());
    EXPECT_EQ(form1.currentFile(), shownFirst);
}

TEST_F(FileFault, UnreadableFileIsReportedAndKeepsItsMode)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads a file of mode 000; run as a non-root user to test this";
    ASSERT_EQ(::chmod(other.c_str(), 0), 0);
    // Taken after the chmod, so it holds mode 000 and, for a non-root reader, no bytes.
    const test::FileState before = test::fileState(other);

    forward();
    expectCannotOpen(other, shownFirst);
    back();
    EXPECT_TRUE(takeReports().isEmpty());

    EXPECT_EQ(test::fileState(other), before);
    ::chmod(other.c_str(), 0644);
}

TEST_F(FileFault, FolderRemovedAfterTheOpen)
{
    std::filesystem::remove_all(folder);
    forward();
    expectCannotOpen(other, shownFirst);
    back();
    // The shown file is gone too, so the path asked for and the one still shown are the same.
    expectCannotOpen(shownFirst, shownFirst);

    doubleClickPreview();
    EXPECT_EQ(form2.windowTitle(), QStringLiteral("Picture --> ") + displayText(shownFirst));
    // Opening the picture window reads the file again, hence one more failure for the same path.
    EXPECT_EQ(takeReports(), QStringList{message("Cannot open file " + shownFirst)});

    // The shown picture was read while it existed and stays on show.
    paint();
    EXPECT_TRUE(takeReports().isEmpty());
    // The size follows the listing order: 30 x 20 if first.jpg came first, otherwise 12 x 10.
    EXPECT_EQ(form1.Image1->pictureSize(), shownFirst == first ? QSize(30, 20) : QSize(12, 10));
}

} // namespace
} // namespace orvanta
