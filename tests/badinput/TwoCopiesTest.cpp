// Two copies of the program on one folder at the same time: each has a report folder of its
// own, made by the start-up rule, and shows only its own reports. The second copy is this test
// program again, in a process of its own, running the disabled test below.

#include <cstdlib>
#include <iostream>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

#include "app/Startup.h"
#include "platform/PathRules.h"
#include "support/BadInputFixture.h"
#include "support/DisabledTest.h"

namespace orvanta {
namespace {

constexpr char kSharedFolder[] = "ORVANTA_TEST_SHARED_FOLDER";
constexpr char kFirstReportFolder[] = "ORVANTA_TEST_FIRST_REPORT_FOLDER";
constexpr char kSecondFolderLine[] = "report folder of the second copy: ";

bool isFolder(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

/** The rest of the output line that starts with `start`; empty when there is none. */
std::string lineAfter(const std::string& output, const std::string& start)
{
    const auto at = output.find(start);
    if (at == std::string::npos)
        return {};
    const auto from = at + start.size();
    return output.substr(from, output.find('\n', from) - from);
}

class TwoCopies : public test::BadInputTest {
protected:
    void SetUp() override
    {
        BadInputTest::SetUp();
        // Each report takes a moment, so that the two copies' runs overlap.
        useFakeJhead("sleep 20\nprint report for $1\\n");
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
    environment.insert(QString::fromLatin1(kFirstReportFolder),
                       QString::fromStdString(reportFolder_->path()));
    second.setProcessEnvironment(environment);
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QCoreApplication::applicationFilePath(),
                 test::disabledTestAlone("TwoCopies.DISABLED_SecondCopy"));
    ASSERT_TRUE(second.waitForStarted(10000));

    walk(photos.path(), true);

    // The walk's waits run the event loop, which may have seen the second copy end already;
    // waitForFinished() is false for a process that has.
    ASSERT_TRUE(second.state() == QProcess::NotRunning || second.waitForFinished(90000))
        << "the second copy did not end";
    const QString output = QString::fromLocal8Bit(second.readAll());
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(second.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(test::passedAlone(output.toStdString())) << output.toStdString();

    const std::string secondFolder = lineAfter(output.toStdString(), kSecondFolderLine);
    ASSERT_FALSE(secondFolder.empty()) << output.toStdString();
    EXPECT_NE(secondFolder, reportFolder_->path()) << "both copies made their own folder";
    EXPECT_EQ(folderOf(secondFolder), folderOf(reportFolder_->path()))
        << "both made by the start-up rule, in the same place";
    EXPECT_FALSE(isFolder(secondFolder)) << "the second copy removed its folder as it ended";
    EXPECT_TRUE(isFolder(reportFolder_->path())) << "and left this copy's alone";
}

// Run only by the test above, as the other copy of the program.
TEST_F(TwoCopies, DISABLED_SecondCopy)
{
    const char* folder = std::getenv(kSharedFolder);
    const char* firstReports = std::getenv(kFirstReportFolder);
    ASSERT_NE(folder, nullptr) << "run by TwoCopies.EachShowsItsOwnReports";
    ASSERT_NE(firstReports, nullptr);
    std::cout << kSecondFolderLine << reportFolder_->path() << std::endl;
    // Both folders exist at once: neither copy works in the other's.
    EXPECT_TRUE(isFolder(firstReports));
    EXPECT_TRUE(isFolder(reportFolder_->path()));
    EXPECT_NE(reportFolder_->path(), firstReports);
    walk(folder, false);
}

} // namespace
} // namespace orvanta
