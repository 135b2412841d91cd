/*
 * Takes showFile from starting the tool to loading the picture, with a scripted jhead or the real
 * one, and checks what is on screen after a success or a failure. SetUp first puts previous.jpg on
 * display, so a test can tell what was replaced from what was kept. The expectations pin down the
 * order of work: nothing changes until the wait finds a report, the name and report text come
 * before the picture, and the current file moves on only with the picture. Messages to the user
 * are collected in reports.texts, and reportFolder must be empty again after a report has been
 * dealt with.
 */
#include <csignal>
#include <fstream>
#include <thread>
#include <vector>

#include <dirent.h>
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTimer>

#include "report/ReportText.h"
#include "support/PictureWait.h"
#include "support/Processes.h"
#include "support/WindowFixture.h"
#include "ui/OneLineLabel.h"
#include "ui/TImage.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;

// Returns the whole list before the caller acts on it, so a caller may delete and create entries
// in the folder while going through the names. A folder that cannot be opened gives an empty list,
// just like an empty one.
std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.emplace_back(entry->d_name);
        ::closedir(dir);
    }
    return names;
}

int entriesIn(const std::string& folder)
{
    return static_cast<int>(namesIn(folder).size());
}

/** No tool started by this test still runs (the tools are this process's children). */
bool toolsGone()
{
    // Polls for up to 10 seconds and keeps handling events meanwhile, so clean-up that runs from
    // the event loop can finish.
    return QTest::qWaitFor([] { return test::runningChildren().empty(); }, 10000);
}

// Long enough for any report to come on a loaded machine; the wait ends as soon as it is there.
constexpr ReportWait kReportComes{20ms, 500};

class ShowFile : public test::WindowTest {
protected:
    // The base SetUp comes first, since the steps below use what the fixture prepares. The longer
    // wait is set only after the first showFile: 500 tests 20 ms apart allow 10 seconds, and a
    // test that wants a timeout shortens it again.
    void SetUp() override
    {
        WindowTest::SetUp();
        previous = test::writeJpeg(photos.file("previous.jpg"), {.width = 30, .height = 20});
        useFakeJhead("print report for $1\\n");
        showFile(previous);
        ASSERT_EQ(form1.currentFile(), previous);
        form1.setReportWait(kReportComes);
    }

    QString memo() const { return form1.MImageInfo->toPlainText(); }

    // 30 x 20 is the size SetUp gave previous.jpg, so the size tells which picture is shown. Name
    // and report text are left out on purpose: after a late failure they already belong to the
    // newer file.
    void expectPreviousPictureKept()
    {
        EXPECT_EQ(form1.currentFile(), previous);
        EXPECT_EQ(form1.Image1->pictureSize(), QSize(30, 20));
    }

    std::string previous;
};

TEST_F(ShowFile, RealJheadReportNameAndPreview)
{
    useRealJhead();
    // A long pause makes the first one measurable: a wait that looked for the report before
    // pausing could return in less than 200 ms.
    form1.setReportWait({200ms, 50});
    // The space in the name shows that the path reaches the tool as one argument.
    const std::string file =
        test::writeJpeg(photos.file("sunset beach.jpg"), {.width = 64, .height = 48});
    QElapsedTimer clock;
    clock.start();
    showFile(file);

    EXPECT_GE(clock.elapsed(), 200) << "the first test comes after one pause";
    EXPECT_TRUE(memo().contains(QStringLiteral("File name    : ") + QString::fromStdString(file)))
        << memo().toStdString();
    EXPECT_TRUE(memo().contains(QStringLiteral("Resolution   : 64 x 48"))) << memo().toStdString();
    EXPECT_EQ(form1.Label1->text(), QStringLiteral("sunset beach.jpg"));
    EXPECT_EQ(form1.Image1->pictureSize(), QSize(64, 48));
    EXPECT_EQ(form1.currentFile(), file);
    EXPECT_EQ(entriesIn(reportFolder.path()), 0) << "the report file is deleted";
    EXPECT_TRUE(reports.texts.isEmpty());
}

TEST_F(ShowFile, SameFileTwiceRunsTheToolTwice)
{
    // Each run reports the moment it ran, so two reports that differ were two runs.
    useFakeJhead("time");
    const std::string file = test::writeJpeg(photos.file("a.jpg"));
    showFile(file);
    const QString first = memo();
    showFile(file);
    // Without these two checks an empty first report followed by a filled one would also count as
    // different.
    EXPECT_FALSE(first.isEmpty());
    EXPECT_FALSE(memo().isEmpty());
    EXPECT_NE(memo(), first) << "a fresh report each time";
}

TEST_F(ShowFile, NoReportInTimeChangesNothingAndLeavesNoProcess)
{
    useFakeJhead("hang");
    // 50 tests 20 ms apart make the wait give up after about 1000 ms, which the elapsed time below
    // confirms.
    form1.setReportWait({20ms, 50});
    const std::string file = test::writeJpeg(photos.file("b.jpg"));
    QElapsedTimer clock;
    clock.start();
    showFile(file);

    EXPECT_GE(clock.elapsed(), 50 * 20) << "all fifty tests were made";
    // Running out of time is not reported: text, name, picture and current file stay those of
    // previous.jpg, while the tool is stopped and its report file removed.
    EXPECT_EQ(memo(), reportFor(previous));
    EXPECT_EQ(form1.Label1->text(), QStringLiteral("previous.jpg"));
    expectPreviousPictureKept();
    EXPECT_TRUE(reports.texts.isEmpty());
    EXPECT_TRUE(toolsGone());
    EXPECT_EQ(entriesIn(reportFolder.path()), 0);
}

TEST_F(ShowFile, SlowReportIsWaitedFor)
{
    // The report is missing at the first tests and must still be picked up by a later one, well
    // within the 10 seconds that SetUp allows.
    useFakeJhead("sleep 300\nprint late report\\n");
    const std::string file = test::writeJpeg(photos.file("slow.jpg"));
    showFile(file);
    EXPECT_EQ(memo(), QStringLiteral("late report\n"));
    EXPECT_EQ(form1.currentFile(), file);
}

// Unlike a tool that hangs, one that cannot start counts as having delivered an empty report, so
// name, picture and current file all move on and no message appears.
TEST_F(ShowFile, ToolThatCannotStartGivesAnEmptyReport)
{
    ::setenv("PATH", tools.path().c_str(), 1); // no jhead anywhere
    ::unlink(tools.file("jhead").c_str());
    const std::string file = test::writeJpeg(photos.file("c.jpg"), {.width = 40, .height = 10});
    showFile(file);
    EXPECT_TRUE(memo().isEmpty());
    EXPECT_EQ(form1.Label1->text(), QStringLiteral("c.jpg"));
    EXPECT_EQ(form1.Image1->pictureSize(), QSize(40, 10));
    EXPECT_EQ(form1.currentFile(), file);
    EXPECT_TRUE(reports.texts.isEmpty());
}

// The backslashes are doubled so that the tool decodes the escapes itself. A real NUL in
// printFormat would end the C string before it left the test.
struct TextCase {
    const char* printFormat; // the stand-in's escapes
    const char* shown;
};

class ReportTextShown : public ShowFile, public ::testing::WithParamInterface<TextCase> {};

TEST_P(ReportTextShown, LineEndsLoneCrAndNulAsTheTextBoxShowsThem)
{
    useFakeJhead(std::string("print ") + GetParam().printFormat);
    const std::string file = test::writeJpeg(photos.file("t.jpg"));
    showFile(file);
    // Decoded as UTF-8 because the expected text holds U+240D, the visible sign for a lone
    // carriage return.
    EXPECT_EQ(memo(), QString::fromUtf8(GetParam().shown));
    EXPECT_EQ(form1.currentFile(), file);
}

// CR LF and LF each become one line break. In the second row the CR follows the LF instead of
// preceding it, so it is a lone one and shows as the sign. A NUL ends the text, and what follows
// it is dropped.
INSTANTIATE_TEST_SUITE_P(Reports, ReportTextShown,
                         ::testing::Values(TextCase{"a\\r\\nb\\nc", "a\nb\nc"},
                                           TextCase{"a\\n\\rb", "a\n\u240Db"},
                                           TextCase{"a\\rb", "a\u240Db"},
                                           TextCase{"before\\0after", "before"}, TextCase{"", ""}));

// The rows below follow the order of the work: what is already on screen when each fails.

TEST_F(ShowFile, ReportThatCannotBeOpened)
{
    // The tool cannot touch its report's name; whoever else can write the folder might. The
    // report file is made as the tool starts, so it is there when the wait begins.
    const std::string go = tools.file("go");
    // The tool is held back until the go file exists, which leaves time to replace the report
    // during the wait.
    useFakeJhead("wait-for " + go + "\nprint report\\n");
    const std::string file = test::writeJpeg(photos.file("d.jpg"));
    // Fires in the first turn of the event loop, which is inside the wait of the showFile below.
    // The report must be replaced before the go file is written; otherwise the tool could end and
    // its report be read first.
    QTimer::singleShot(0, [&] {
        for (const std::string& name : namesIn(reportFolder.path())) {
            const std::string report = reportFolder.path() + "/" + name;
            ::unlink(report.c_str());
            ::symlink("/nonexistent/report", report.c_str());
        }
        test::writeFile(go, std::string());
    });
    showFile(file);

    ASSERT_EQ(reports.texts.size(), 1);
    // Only the folder is compared, because the test does not know the name chosen for the report
    // file.
    EXPECT_TRUE(reports.texts[0].startsWith(QStringLiteral("Cannot open file ") +
                                            QString::fromStdString(reportFolder.path()) + "/"))
        << reports.texts[0].toStdString();
    EXPECT_TRUE(memo().isEmpty());
    EXPECT_EQ(form1.Label1->text(), QStringLiteral("d.jpg"));
    expectPreviousPictureKept();
}

TEST_F(ShowFile, ReportTooLargeForTheTextBox)
{
    // One character over the capacity is the smallest report that must be refused. It is refused
    // whole: the memo stays empty and shows no shortened text.
    useFakeJhead("repeat " + std::to_string(kMemoCapacity + 1) + " x");
    const std::string file = test::writeJpeg(photos.file("e.jpg"));
    showFile(file);

    EXPECT_EQ(reports.texts, QStringList{QStringLiteral("Text exceeds memo capacity.")});
    EXPECT_TRUE(memo().isEmpty());
    EXPECT_EQ(form1.Label1->text(), QStringLiteral("e.jpg"));
    expectPreviousPictureKept();
}

// With Missing the test creates nothing, so showFile gets a path where no file exists.
struct PictureFailureCase {
    const char* name;
    enum class Content { Missing, Text, Jpeg } content;
    const char* message; // "<path>" stands for the file's full path
};

class PictureFailure : public ShowFile, public ::testing::WithParamInterface<PictureFailureCase> {};

TEST_P(PictureFailure, ReportAndNameShownPreviewKept)
{
    const PictureFailureCase& row = GetParam();
    const std::string file = photos.file(row.name);
    if (row.content == PictureFailureCase::Content::Text)
        test::writeFile(file, std::string("not a picture"));
    if (row.content == PictureFailureCase::Content::Jpeg)
        test::writeJpeg(file);
    showFile(file);

    ASSERT_EQ(reports.texts.size(), 1);
    // The file's full path is known only at run time, so it is filled in here. Comparing just the
    // beginning allows for rows such as "JPEG error #", where more text follows.
    const QString expected = QString::fromUtf8(row.message)
                                 .replace(QStringLiteral("<path>"), QString::fromStdString(file));
    EXPECT_TRUE(reports.texts[0].startsWith(expected)) << reports.texts[0].toStdString();
    EXPECT_EQ(memo(), reportFor(file));
    EXPECT_EQ(form1.Label1->text(), QString::fromUtf8(row.name));
    EXPECT_EQ(entriesIn(reportFolder.path()), 0) << "deleted before the picture was loaded";
    expectPreviousPictureKept();
}

// shot.png holds a valid JPEG, so its row shows that the extension decides and not the content.
INSTANTIATE_TEST_SUITE_P(
    Rows, PictureFailure,
    ::testing::Values(PictureFailureCase{"shot.png", PictureFailureCase::Content::Jpeg,
                                         "Unknown picture file extension (.png)"},
                      PictureFailureCase{"gone.jpg", PictureFailureCase::Content::Missing,
                                         "Cannot open file <path>."},
                      PictureFailureCase{"text.jpg", PictureFailureCase::Content::Text,
                                         "JPEG error #"}));

// An empty file passes the loading that refuses text.jpg above, so it becomes the current file
// with no message. The error appears only when the picture has to be decoded for painting, which
// is why the window is shown first.
TEST_F(ShowFile, ZeroByteFileIsShownAndFailsOnlyWhenPainted)
{
    const std::string file = photos.file("empty.jpg");
    test::writeFile(file, std::string());
    showMainWindow();
    showFile(file);

    EXPECT_TRUE(reports.texts.isEmpty()) << "all eight steps pass";
    EXPECT_EQ(form1.currentFile(), file);
    EXPECT_EQ(form1.Label1->text(), QStringLiteral("empty.jpg"));

    // Forces the decoding that plain loading put off; the events are then handled so that the
    // error has been reported before it is counted.
    test::grabDecoded(*form1.Image1);
    QApplication::processEvents();
    ASSERT_EQ(reports.texts.size(), 1);
    EXPECT_TRUE(reports.texts[0].startsWith(QStringLiteral("JPEG error #")));
}

TEST_F(ShowFile, NestedCallDuringTheWaitEndsOnTheNewestFile)
{
    // The first file's report comes only once the second file has been shown.
    const std::string go = tools.file("go");
    useFakeJhead("if-arg first wait-for " + go + "\nprint report for $1\\n");
    // The two sizes differ so that the preview shows which file won, not only the name and text.
    const std::string first =
        test::writeJpeg(photos.file("first.jpg"), {.width = 11, .height = 11});
    const std::string second =
        test::writeJpeg(photos.file("second.jpg"), {.width = 22, .height = 22});
    // Runs inside the wait of the outer call, so the locals it captures by reference are still
    // alive.
    QTimer::singleShot(0, [&] {
        showFile(second);
        test::writeFile(go, std::string());
    });
    // Returns only when the newest file is on display: the expectations follow without any further
    // waiting, although this call was for the first file.
    showFile(first);

    EXPECT_EQ(memo(), reportFor(second));
    EXPECT_EQ(form1.Label1->text(), QStringLiteral("second.jpg"));
    EXPECT_EQ(form1.currentFile(), second);
    EXPECT_EQ(form1.Image1->pictureSize(), QSize(22, 22));
}

// An empty folder path ends like a report that never came: the picture and current file are kept
// and the user gets no message.
TEST_F(ShowFile, NoReportFolderMeansNoReport)
{
    form1.setReportFolder(Path());
    const std::string file = test::writeJpeg(photos.file("f.jpg"));
    showFile(file);
    expectPreviousPictureKept();
    EXPECT_TRUE(reports.texts.isEmpty());
}

} // namespace
} // namespace orvanta
