/*
 * Follows a picture path from its extension through loading to the decoded pixels, and checks the
 * exact failure text at each stage. Files are made in a scratch folder of each test's own, save
 * for one test that needs an old file. The later tests hand an earlier DecodeJob to
 * loadPictureFile or readPictureSource and check whether it is reused. They wait on that job
 * before they change or remove the file, since otherwise it could read the later state and the
 * outcome would depend on timing.
 */
#include <ostream>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

#include <gtest/gtest.h>

#include <jerror.h>

#include "picture/PictureFile.h"
#include "support/Colours.h"
#include "support/Failures.h"
#include "support/JpegWriter.h"
#include "support/Processes.h"
#include "support/TestFiles.h"

namespace orvanta {
namespace {

using test::failureOf;
using test::JpegOptions;

struct ExtensionCase {
    std::string path;
    std::string extension;
};

std::ostream& operator<<(std::ostream& out, const ExtensionCase& c)
{
    // Quoted, so that the empty path still shows in a test's output.
    return out << '"' << c.path << '"';
}

class PictureExtensionTest : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(PictureExtensionTest, IsTheTextAfterTheLastDotOfTheName)
{
    EXPECT_EQ(pictureExtension(GetParam().path), GetParam().extension);
}

// A dot in a folder's name does not count, so "/p.q/a" has no extension, while the leading dot of
// ".hidden" does count. Bytes that are not valid UTF-8 must come back unchanged. A \x escape takes
// in every hex digit after it, so take care which letter follows one: the g in "j\xe9g" ends it.
INSTANTIATE_TEST_SUITE_P(
    Paths, PictureExtensionTest,
    ::testing::Values(ExtensionCase{"a.JPG", "JPG"}, ExtensionCase{"/p.q/a", ""},
                      ExtensionCase{"a.", ""}, ExtensionCase{"noext", ""}, ExtensionCase{"", ""},
                      ExtensionCase{"/photos/x.tar.jpeg", "jpeg"},
                      ExtensionCase{"/a.b/c.d/e.Jpg", "Jpg"}, ExtensionCase{".hidden", "hidden"},
                      ExtensionCase{"/p.q/", ""}, ExtensionCase{"/p/\xff\xfe.j\xe9g", "j\xe9g"}));

struct LoadCase {
    std::string name;
    int width;
    int height;
};

std::ostream& operator<<(std::ostream& out, const LoadCase& c)
{
    return out << c.name;
}

class LoadPictureFileTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadPictureFileTest, LoadsAJpegByItsExtensionInAnyCase)
{
    const LoadCase& c = GetParam();
    const test::ScratchFolder scratch;
    const JpegOptions written{.width = c.width, .height = c.height, .colour = QColor(250, 120, 0)};
    const std::string path = test::writeJpeg(scratch.file(c.name), written);

    const std::shared_ptr<JpegPicture> picture = loadPictureFile(path);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width(), c.width);
    EXPECT_EQ(picture->height(), c.height);
    // JPEG is lossy, so even a picture of one colour may come back slightly off: each channel of
    // each pixel may differ by up to 4.
    EXPECT_LE(test::largestDistance(picture->decoded().pixels, QRect(0, 0, c.width, c.height),
                                    written.colour),
              4);
}

// The sizes differ from case to case, so the width and height checks cannot pass on a fixed value.
// "e.png.jpg" shows that the last extension decides, and the last name is not valid UTF-8.
INSTANTIATE_TEST_SUITE_P(Names, LoadPictureFileTest,
                         ::testing::Values(LoadCase{"a.JPG", 21, 13}, LoadCase{"b.Jpeg", 8, 40},
                                           LoadCase{"c.jpg", 64, 48}, LoadCase{"d.jpEG", 3, 3},
                                           LoadCase{"e.png.jpg", 10, 5},
                                           LoadCase{"\xff\xfe f\xe9.jpg", 16, 9}));

// What preparedPath creates under the case's name before the load; None leaves the name without a
// file.
enum class Content { None, Jpeg, Text, Folder, Fifo };

struct LoadFailureCase {
    std::string name; // in a scratch folder unless empty or absolute
    Content content;
    std::string failure; // "{path}" stands for the path
};

std::ostream& operator<<(std::ostream& out, const LoadFailureCase& c)
{
    return out << '"' << c.name << '"';
}

// Creates the case's content in the scratch folder and returns its path. An empty or absolute name
// is returned as it stands and nothing is created, whatever the content says.
std::string preparedPath(const test::ScratchFolder& scratch, const LoadFailureCase& c)
{
    // The empty check must come first, as front() on an empty string is undefined.
    if (c.name.empty() || c.name.front() == '/')
        return c.name;
    const std::string path = scratch.file(c.name);
    switch (c.content) {
    case Content::Jpeg:
        test::writeJpeg(path);
        break;
    case Content::Text:
        test::writeFile(path, std::string("not a picture\n"));
        break;
    case Content::Folder:
        // EXPECT rather than ASSERT, here and for the pipe: a fatal assertion needs a function
        // that returns void.
        EXPECT_EQ(::mkdir(path.c_str(), 0755), 0);
        break;
    case Content::Fifo:
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        break;
    case Content::None:
        break;
    }
    return path;
}

// Fills in the scratch path, which is known only while the test runs: "Cannot open file {path}"
// with "/t/x.jpg" gives "Cannot open file /t/x.jpg". Only the first placeholder is replaced, 6
// being its length, and a message without one comes back unchanged.
std::string withPath(std::string message, const std::string& path)
{
    if (const auto at = message.find("{path}"); at != std::string::npos)
        message.replace(at, 6, path);
    return message;
}

class LoadPictureFailureTest : public ::testing::TestWithParam<LoadFailureCase> {};

TEST_P(LoadPictureFailureTest, NamesWhatWentWrong)
{
    const test::ScratchFolder scratch;
    const std::string path = preparedPath(scratch, GetParam());
    EXPECT_EQ(failureOf([&] { loadPictureFile(path); }), withPath(GetParam().failure, path));
}

// The files with a refused extension hold a real JPEG, so only the name can be the cause of the
// failure.
INSTANTIATE_TEST_SUITE_P(
    Files, LoadPictureFailureTest,
    ::testing::Values(
        // the extension is judged before the file is opened, and shown as the path spells it
        LoadFailureCase{"x.png", Content::Jpeg, "Unknown picture file extension (.png)"},
        LoadFailureCase{"x.PNG", Content::Jpeg, "Unknown picture file extension (.PNG)"},
        LoadFailureCase{"x.jpgx", Content::Jpeg, "Unknown picture file extension (.jpgx)"},
        LoadFailureCase{"noext", Content::Jpeg, "Unknown picture file extension (.)"},
        LoadFailureCase{"/dir.jpg/file", Content::None, "Unknown picture file extension (.)"},
        LoadFailureCase{"", Content::None, "Unknown picture file extension (.)"},
        LoadFailureCase{"x.j\xe9g", Content::Jpeg, "Unknown picture file extension (.j\xe9g)"},
        // then the file must be read whole
        LoadFailureCase{"missing.jpg", Content::None, "Cannot open file {path}"},
        LoadFailureCase{"missing \xff.JPEG", Content::None, "Cannot open file {path}"},
        LoadFailureCase{"folder.jpg", Content::Folder, "Cannot open file {path}"},
        // a pipe with no writer would block a plain read forever
        LoadFailureCase{"pipe.jpg", Content::Fifo, "Cannot open file {path}"},
        // and then the picture's own failures pass through
        LoadFailureCase{"text.jpg", Content::Text, test::jpegError(JERR_NO_SOI)}));

// Unlike a text file, which already fails in loadPictureFile, an empty one gives a picture of size
// 0 x 0 and reports its failure through decoded().
TEST(LoadPictureFile, EmptyFileLoadsAndFailsWhenDecoded)
{
    const test::ScratchFolder scratch;
    const std::string path = scratch.file("empty.jpg");
    test::writeFile(path, std::string());
    const std::shared_ptr<JpegPicture> picture = loadPictureFile(path);
    EXPECT_EQ(picture->width(), 0);
    EXPECT_EQ(picture->height(), 0);
    EXPECT_EQ(picture->decoded().failure, test::jpegError(JERR_INPUT_EMPTY));
}

// A decode started earlier (while jhead ran, or for the preview) serves a later load of the
// same file only when the file still holds exactly the bytes it decoded.
class KnownDecodeTest : public ::testing::Test {
protected:
    // Rewrites the same path with the same dimensions each time, so two versions of the file
    // differ only through their colour.
    std::string write(const QColor& colour)
    {
        return test::writeJpeg(path, JpegOptions{.width = 24, .height = 16, .colour = colour});
    }
    // Samples the middle of the 24 x 16 picture.
    static QColor colourOf(JpegPicture& picture)
    {
        return picture.decoded().pixels.pixelColor(12, 8);
    }

    test::ScratchFolder scratch;
    // Must stay below scratch: members are initialised in the order they are declared, and this
    // one calls scratch.file().
    std::string path = scratch.file("p.jpg");
};

TEST_F(KnownDecodeTest, SameBytesShareTheDecodeAndItsBytes)
{
    write(QColor(200, 30, 30));
    const auto known = std::make_shared<DecodeJob>(path);
    known->result();
    const std::shared_ptr<JpegPicture> picture = loadPictureFile(path, known);
    EXPECT_EQ(picture->decoding(), known);
    // Compares pointers, not contents: an equal copy of the bytes would fail here.
    EXPECT_EQ(picture->bytes(), known->awaitRead().bytes) << "the file's bytes are held twice";
    EXPECT_TRUE(picture->isDecoded());
}

TEST_F(KnownDecodeTest, FileChangedSinceShowsTheNewBytes)
{
    write(QColor(200, 30, 30));
    const auto known = std::make_shared<DecodeJob>(path);
    // Makes sure the job has taken in the red picture before the file is overwritten; a job still
    // waiting to read could pick up the blue one.
    known->result();
    write(QColor(30, 30, 200));
    const std::shared_ptr<JpegPicture> picture = loadPictureFile(path, known);
    EXPECT_NE(picture->decoding(), known);
    // The two colours are 170 apart in red and in blue, so a tolerance of 6 allows for JPEG loss
    // but cannot let the old picture pass.
    EXPECT_LE(test::colourDistance(colourOf(*picture).rgb(), QColor(30, 30, 200)), 6);
}

TEST_F(KnownDecodeTest, DecodeThatCouldNotReadTheFileIsNotUsed)
{
    const auto known = std::make_shared<DecodeJob>(path); // nothing there yet
    // The job must have failed before the file appears, or it might find the file after all and be
    // rightly reused.
    known->result();
    EXPECT_EQ(known->awaitRead().bytes, nullptr);
    write(QColor(30, 200, 30));
    const std::shared_ptr<JpegPicture> picture = loadPictureFile(path, known);
    EXPECT_NE(picture->decoding(), known);
    EXPECT_LE(test::colourDistance(colourOf(*picture).rgb(), QColor(30, 200, 30)), 6);
}

// A picture read ahead on a worker is the one shown: where the file's identity vouches that it
// has not changed since, it is not read again, not even to compare it.
TEST(ReadPictureSource, FileUnchangedSinceItWasReadIsNotReadAgain)
{
    // Committed with the sources, so written long before: its times can tell a change.
    const std::string old = QT_TESTCASE_SOURCEDIR "/data/four-screens.json";
    const auto known = std::make_shared<DecodeJob>(old);
    const DecodeJob::Read read = known->awaitRead();
    ASSERT_NE(read.bytes, nullptr);
    // Without an identity there is nothing to vouch for the file, so the shortcut under test
    // cannot be taken.
    if (!read.identity)
        GTEST_SKIP() << "the sources were written just now";

    const long long before = test::bytesReadSoFar();
    const PictureSource source = readPictureSource(old, known);
    const long long readSince = test::bytesReadSoFar() - before;
    EXPECT_EQ(source.decoding, known);
    EXPECT_EQ(source.bytes, read.bytes);
    // Less than the file's size rather than zero, because reading the counter itself adds to the
    // bytes counted.
    EXPECT_LT(readSince, static_cast<long long>(read.bytes->size())) << "the file was read again";
}

TEST(ReadPictureSource, FileThatCannotBeReadGivesTheFailureForTheWindow)
{
    const test::ScratchFolder scratch;
    const std::string path = test::writeJpeg(scratch.file("p.jpg"), JpegOptions{.width = 8});
    const auto known = std::make_shared<DecodeJob>(path);
    // Lets the job read the file before it is unlinked, so the bytes are in memory and only the
    // path is gone. The failure expected below shows that they are not used in the file's place.
    known->awaitRead();
    ASSERT_EQ(::unlink(path.c_str()), 0);
    const PictureSource source = readPictureSource(path, known);
    EXPECT_EQ(source.bytes, nullptr);
    EXPECT_EQ(source.failure, "Cannot open file " + path);
    // readPictureSource returns the failure as data; it is raised only when pictureFrom turns the
    // source into a picture.
    EXPECT_EQ(failureOf([&] { pictureFrom(path, source); }), "Cannot open file " + path);
    EXPECT_EQ(failureOf([&] { pictureFrom(scratch.file("p.png"), source); }),
              "Unknown picture file extension (.png)")
        << "the extension is refused before the file's failure";
}

} // namespace
} // namespace orvanta
