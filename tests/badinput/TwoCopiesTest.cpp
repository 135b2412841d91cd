// Two copies of the program on one folder at the same time: each has a report folder of its
// own, made by the start-up rule, and shows only its own reports. The second copy is this test
// program again, in a process of its own, running the disabled test below.

#include <cstdlib>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

#include "app/Startup.h"
#include "badinput/BadInputFixture.h"

namespace orvanta {
namespace {

constexpr char kSharedFolder[] = "ORVANTA_TEST_SHARED_FOLDER";

class TwoCopies : public test::BadInputTest {
protected:
    void SetUp() override
    {
        BadInputTest::SetUp();
        // Each report takes a moment, so that the two copies' runs overlap.
        useFakeJhead("sleep 0.02; echo \"report for $1\"");
        ASSERT_TRUE(reportFolder_.has_value());
        form1.setReportFolder(reportFolder_->path());
    }

    /** Walks the whole folder a few times, checking each report is the shown file's own. */
    void walk(const std::string& folder, bool forwards)
    {
        open(folder + "/photo-00.jpg");
        ASSERT_TRUE(FileList.has_value());
        ASSERT_EQ(FileList->size(), 8u);
        for (int round = 0; round < 3; ++round) {
            open(forwards ? FileList->front() : FileList->back());
            for (std::size_t step = 0; step < FileList->size(); ++step) {
                EXPECT_EQ(memo(), reportFor(form1.currentFile()));
                EXPECT_EQ(form1.currentFile(), (*FileList)[static_cast<std::size_t>(FileIndex)]);
                forwards ? forward() : back();
            }
        }
        EXPECT_TRUE(takeReports().isEmpty());
    }

    // Made as start-up makes it, not in the test's scratch folder.
    const std::optional<PrivateFolder> reportFolder_ = makeReportFolder();
};

TEST_F(TwoCopies, EachShowsItsOwnReports)
{
    for (int n = 0; n < 8; ++n)
        test::writeJpeg(photos.file("photo-0" + std::to_string(n) + ".jpg"),
                        {.width = 10 + n, .height = 10});

    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kSharedFolder), QString::fromStdString(photos.path()));
    second.setProcessEnvironment(environment);
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_also_run_disabled_tests"),
                  QStringLiteral("--gtest_filter=TwoCopies.DISABLED_SecondCopy")});
    ASSERT_TRUE(second.waitForStarted(10000));

    walk(photos.path(), true);

    // The walk's waits run the event loop, which may have seen the second copy end already;
    // waitForFinished() is false for a process that has.
    ASSERT_TRUE(second.state() == QProcess::NotRunning || second.waitForFinished(90000))
        << "the second copy did not end";
    const QString output = QString::fromLocal8Bit(second.readAll());
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(second.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    EXPECT_NE(reportFolder_->path(), Path()) << "both copies made their own folder";
}

// Run only by the test above, as the other copy of the program.
TEST_F(TwoCopies, DISABLED_SecondCopy)
{
    const char* folder = std::getenv(kSharedFolder);
    ASSERT_NE(folder, nullptr) << "run by TwoCopies.EachShowsItsOwnReports";
    walk(folder, false);
}

} // namespace
} // namespace orvanta
