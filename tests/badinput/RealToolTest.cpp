// The real jhead on what a folder may hold: names it could take for its own options, names that
// differ only in case, and names that are no regular file. Each report is the shown file's own,
// every file is left as it was, and nothing blocks the window or fills memory.

#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/PathRules.h"
#include "support/BadInputFixture.h"
#include "support/Processes.h"
#include "support/ResidentMemory.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<unsigned char>;

/** The picture with an Exif segment right after SOI that names "Orvanta" as the camera make. */
Bytes withCameraMake(const Bytes& jpeg)
{
    // TIFF header, IFD0 at 8 with one entry: Make (0x010F), ASCII, 8 bytes, stored at 26.
    Bytes tiff = {'I', 'I', 0x2A, 0, 8, 0,  0, 0, 1, 0, 0x0F, 0x01, 2,
                  0,   8,   0,    0, 0, 26, 0, 0, 0, 0, 0,    0,    0};
    for (const char c : std::string("Orvanta"))
        tiff.push_back(static_cast<unsigned char>(c));
    tiff.push_back(0);
    const std::size_t length = 2 + 6 + tiff.size();
    Bytes bytes;
    bytes.reserve(jpeg.size() + 10 + tiff.size());
    bytes.insert(bytes.end(), jpeg.begin(), jpeg.begin() + 2);
    bytes.insert(bytes.end(),
                 {0xFF, 0xE1, static_cast<unsigned char>(length >> 8),
                  static_cast<unsigned char>(length & 0xFF), 'E', 'x', 'i', 'f', 0, 0});
    bytes.insert(bytes.end(), tiff.begin(), tiff.end());
    bytes.insert(bytes.end(), jpeg.begin() + 2, jpeg.end());
    return bytes;
}

/** Bytes, mode and modification time: what jhead's -de, -purejpg or -ft would change. */
struct FileRecord {
    test::FileState state;
    long long modifiedNanoseconds = 0;
    bool operator==(const FileRecord&) const = default;
};

FileRecord recordOf(const std::string& path)
{
    struct stat status {};
    ::lstat(path.c_str(), &status);
    return {test::fileState(path),
            static_cast<long long>(status.st_mtim.tv_sec) * 1000000000LL + status.st_mtim.tv_nsec};
}

class RealTool : public test::BadInputTest {
protected:
    void SetUp() override
    {
        BadInputTest::SetUp();
        useRealJhead();
        form1.setReportWait({20ms, 500});
    }

    /** jhead's report names the file it was run on, as its first line. */
    bool reportIsFor(const std::string& path) const
    {
        return memo().startsWith(QStringLiteral("File name    : ") + visibleText(path) + "\n");
    }

    /** Every jhead started (this test's children) has ended. */
    void expectNoToolLeft()
    {
        EXPECT_TRUE(test::waitUntil([] { return test::runningChildren().empty(); }))
            << "jhead left running";
    }
};

TEST_F(RealTool, NamesLikeItsOptionsAreShownWithTheirOwnReportAndLeftAsTheyWere)
{
    const Bytes picture = withCameraMake(test::jpegBytes({.width = 24, .height = 16}));
    const std::vector<std::string> names = {"-de.jpg", "-purejpg.jpg", "-ft.jpg", "-autorot.jpg"};
    std::vector<FileRecord> before;
    for (const std::string& name : names) {
        test::writeFile(photos.file(name), picture);
        before.push_back(recordOf(photos.file(name)));
    }

    open(photos.file(names.front()));
    ASSERT_EQ(FileList->size(), names.size());
    open(FileList->front());
    for (std::size_t step = 0; step < names.size(); ++step) {
        const std::string shown = (*FileList)[step];
        EXPECT_EQ(form1.currentFile(), shown);
        EXPECT_TRUE(reportIsFor(shown)) << memo().toStdString();
        EXPECT_TRUE(memo().contains(QStringLiteral("Camera make  : Orvanta")))
            << "the Exif header is read, and so is there: " << memo().toStdString();
        EXPECT_EQ(form1.Label1->text(), visibleText(fileNameOf(shown)));
        EXPECT_EQ(form1.Image1->pictureSize(), QSize(24, 16));
        forward();
    }
    EXPECT_TRUE(takeReports().isEmpty());
    for (std::size_t n = 0; n < names.size(); ++n)
        EXPECT_EQ(recordOf(photos.file(names[n])), before[n]) << names[n] << " was changed";
    EXPECT_EQ(test::folderEntries(photos.path()).size(), names.size()) << "jhead made a file";
    expectNoToolLeft();
}

struct TwinCase {
    const char* chosen;
    QSize size;
};

void PrintTo(const TwinCase& c, std::ostream* out)
{
    *out << c.chosen;
}

class RealToolTwin : public RealTool, public ::testing::WithParamInterface<TwinCase> {};

TEST_P(RealToolTwin, TheFileChosenIsTheFileShown)
{
    test::writeJpeg(photos.file("Twin.jpg"), {.width = 20, .height = 10});
    test::writeJpeg(photos.file("twin.JPG"), {.width = 30, .height = 10});
    const std::string chosen = photos.file(GetParam().chosen);

    open(chosen);

    EXPECT_EQ(form1.currentFile(), chosen);
    EXPECT_TRUE(reportIsFor(chosen)) << memo().toStdString();
    EXPECT_EQ(form1.Label1->text(), QString::fromLatin1(GetParam().chosen));
    EXPECT_EQ(form1.Image1->pictureSize(), GetParam().size);
    EXPECT_TRUE(takeReports().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Names, RealToolTwin,
                         ::testing::Values(TwinCase{"Twin.jpg", {20, 10}},
                                           TwinCase{"twin.JPG", {30, 10}}),
                         [](const auto& info) {
                             return std::string(info.param.chosen[0] == 'T' ? "Upper" : "Lower");
                         });

enum class Outcome { ReportThenRefused, GivesUp };

struct NotAPictureCase {
    const char* label;
    std::function<void(const std::string& path)> make;
    Outcome outcome;
    std::string failure;  // "<path>" stands for the file's path
    const char* inReport; // what jhead's report holds; empty: nothing
    // Landlock lets jhead open only a regular file as its picture: where the kernel has it,
    // jhead's open fails at once and the picture's own failure follows.
    bool openedOnlyWithoutLandlock = false;
};

void PrintTo(const NotAPictureCase& c, std::ostream* out)
{
    *out << c.label;
}

void sparse(const std::string& path, const Bytes& start)
{
    test::writeFile(path, start);
    ASSERT_EQ(::truncate(path.c_str(), off_t{4} << 30), 0);
}

class RealToolNotAPicture : public RealTool,
                            public ::testing::WithParamInterface<NotAPictureCase> {};

TEST_P(RealToolNotAPicture, NeitherBlocksNorFillsMemory)
{
    const NotAPictureCase& row = GetParam();
    const std::string previous = test::writeJpeg(photos.file("a.jpg"), {.width = 30, .height = 20});
    const std::string path = photos.file("z.jpg");
    row.make(path);
    open(previous);
    ASSERT_TRUE(reportIsFor(previous));
    ASSERT_EQ(FileList->size(), 2u) << "the name is listed";
    const bool refusedOpen = row.openedOnlyWithoutLandlock && test::landlockAbi() > 0;
    const Outcome outcome = refusedOpen ? Outcome::ReportThenRefused : row.outcome;
    // Gives up soon where the report never comes; a report that comes is shown at once.
    form1.setReportWait({20ms, outcome == Outcome::GivesUp ? 25 : 500});
    const long residentBefore = test::residentBytes();

    if (FileList->back() == path)
        forward();
    else
        back();

    EXPECT_LT(test::residentBytes() - residentBefore, 64L << 20) << "memory filled";
    if (outcome == Outcome::GivesUp) {
        EXPECT_TRUE(takeReports().isEmpty()) << "a give-up is silent";
        EXPECT_TRUE(reportIsFor(previous));
        EXPECT_EQ(form1.Label1->text(), QStringLiteral("a.jpg"));
    } else {
        std::string failure = refusedOpen ? "Cannot open file <path>" : row.failure;
        failure.replace(failure.find("<path>"), 6, path);
        EXPECT_EQ(takeReports(), QStringList{message(failure)});
        EXPECT_EQ(form1.Label1->text(), QStringLiteral("z.jpg"));
        EXPECT_TRUE(memo().contains(QString::fromUtf8(row.inReport))) << memo().toStdString();
    }
    EXPECT_EQ(form1.currentFile(), previous) << "the picture shown before stays";
    EXPECT_EQ(form1.Image1->pictureSize(), QSize(30, 20));
    expectNoToolLeft();
    EXPECT_TRUE(test::folderEntries(reportFolder.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Names, RealToolNotAPicture,
    ::testing::Values(
        NotAPictureCase{
            "LinkToDevZero",
            [](const std::string& p) { ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0); },
            Outcome::ReportThenRefused, "Cannot open file <path>", ""},
        // jhead's open() of a FIFO waits for a writer, so its report never comes.
        NotAPictureCase{"Fifo",
                        [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
                        Outcome::GivesUp, "", "", true},
        // jhead looks through all of it for the next marker, for far longer than the wait.
        NotAPictureCase{"FourGibibytesAfterAStartMarker",
                        [](const std::string& p) {
                            sparse(p, {0xFF, 0xD8});
                        },
                        Outcome::GivesUp, "", ""},
        NotAPictureCase{"FourGibibytesOfNothing", [](const std::string& p) { sparse(p, {0}); },
                        Outcome::ReportThenRefused,
                        "Cannot open file <path>; it is larger than 1 GiB", ""},
        NotAPictureCase{
            "FourGibibytesAfterAPicture",
            [](const std::string& p) { sparse(p, test::jpegBytes({.width = 64, .height = 48})); },
            Outcome::ReportThenRefused, "Cannot open file <path>; it is larger than 1 GiB",
            "Resolution   : 64 x 48"}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace orvanta
