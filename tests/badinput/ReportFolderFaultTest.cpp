// Where the reports go: a folder made at start-up, told about once if it cannot be made, and
// gone with everything in it when the program ends.

#include <cstdlib>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

#include "app/Startup.h"
#include "support/BadInputFixture.h"
#include "support/DisabledTest.h"

namespace orvanta {
namespace {

constexpr char kNoFolderMessage[] =
    "Cannot create a private folder for jhead reports; no reports can be shown";

/** Points the runtime and temporary folders at folders that do not exist, for one test. */
class MissingRuntimeAndTempFolders {
public:
    MissingRuntimeAndTempFolders()
    {
        ::setenv("XDG_RUNTIME_DIR", "/nonexistent/orvanta-runtime", 1);
        ::setenv("TMPDIR", "/nonexistent/orvanta-tmp", 1);
    }
    ~MissingRuntimeAndTempFolders()
    {
        restore("XDG_RUNTIME_DIR", runtime_);
        restore("TMPDIR", temp_);
    }
    MissingRuntimeAndTempFolders(const MissingRuntimeAndTempFolders&) = delete;
    MissingRuntimeAndTempFolders& operator=(const MissingRuntimeAndTempFolders&) = delete;

private:
    static std::optional<std::string> value(const char* name)
    {
        const char* text = std::getenv(name);
        return text ? std::optional<std::string>(text) : std::nullopt;
    }
    static void restore(const char* name, const std::optional<std::string>& old)
    {
        if (old)
            ::setenv(name, old->c_str(), 1);
        else
            ::unsetenv(name);
    }
    std::optional<std::string> runtime_ = value("XDG_RUNTIME_DIR");
    std::optional<std::string> temp_ = value("TMPDIR");
};

class ReportFolderFault : public test::BadInputTest {};

TEST_F(ReportFolderFault, MissingRuntimeAndTempFoldersFallBackToTmpAndLeaveNothing)
{
    const std::string file = test::writeJpeg(photos.file("a.jpg"));
    Path made;
    {
        MissingRuntimeAndTempFolders missing;
        std::optional<PrivateFolder> folder = makeReportFolder();
        QApplication::processEvents();
        ASSERT_TRUE(folder.has_value());
        EXPECT_TRUE(takeReports().isEmpty());
        made = folder->path();
        EXPECT_EQ(made.rfind("/tmp/orvanta-", 0), 0u) << made;
        form1.setReportFolder(made);
        open(file);
        EXPECT_EQ(memo(), reportFor(file));
        // A report that never comes, still being written when the program ends.
        useFakeJhead("print partial\\n\nhang");
        form1.setReportWait({std::chrono::milliseconds(5), 10});
        open(file);
        form1.setReportFolder(Path());
    } // the program ends
    struct stat status {};
    EXPECT_NE(::lstat(made.c_str(), &status), 0) << "no report folder left after the end";
}

// With /tmp read-only as well, no folder can be made: start-up says so once and goes on. Only a
// mount namespace can take /tmp away, so this runs the test below in one, and skips where the
// system allows none.
TEST_F(ReportFolderFault, NoFolderAnywhereIsToldOnceAndTheProgramGoesOn)
{
    const QString script =
        // /tmp stays visible, read-only: this test program itself may live under /tmp.
        QStringLiteral("{ mount --bind /tmp /tmp && mount -o remount,ro,bind /tmp; } || exit 77; "
                       "exec \"$0\" \"$@\"");
    const QStringList namespaceOption =
        ::geteuid() == 0 ? QStringList{QStringLiteral("-m")} : QStringList{QStringLiteral("-rm")};
    QProcess inside;
    inside.setProcessChannelMode(QProcess::MergedChannels);
    inside.start(QStringLiteral("unshare"),
                 namespaceOption +
                     QStringList{QStringLiteral("sh"), QStringLiteral("-c"), script,
                                 QCoreApplication::applicationFilePath()} +
                     test::disabledTestAlone(
                         "ReportFolderFaultInside.DISABLED_StartUpWithoutAnyFolder"));
    if (!inside.waitForStarted(10000))
        GTEST_SKIP() << "unshare(1) is not available to make /tmp read-only";
    ASSERT_TRUE(inside.waitForFinished(60000));
    const std::string output = inside.readAll().toStdString();
    if (inside.exitCode() == 77 || output.find("unshare failed") != std::string::npos)
        GTEST_SKIP() << "no mount namespace allowed here, so /tmp cannot be made read-only: "
                     << output;
    EXPECT_EQ(inside.exitCode(), 0) << output;
    EXPECT_TRUE(test::passedAlone(output)) << output;
}

// Run only by the test above, inside a mount namespace where /tmp is read-only.
// It makes no scratch folders, since there is nowhere to make them.
TEST(ReportFolderFaultInside, DISABLED_StartUpWithoutAnyFolder)
{
    MissingRuntimeAndTempFolders missing;
    test::CapturedReports reports;
    const std::optional<PrivateFolder> folder = makeReportFolder();
    EXPECT_FALSE(folder.has_value());
    EXPECT_TRUE(reports.texts.isEmpty()) << "told once the event loop runs, not before";
    QApplication::processEvents();
    EXPECT_EQ(reports.texts, QStringList{displayText(withFinalPeriod(kNoFolderMessage))});

    TForm1 form1;
    TForm2 form2;
    Form1 = &form1;
    Form2 = &form2;
    form1.setReportFolder(Path());
    form1.show();
    runHandler([&] { form1.GetJpegFileHeader("/nonexistent/photo.jpg"); });
    QApplication::processEvents();
    EXPECT_EQ(reports.texts.size(), 1) << "said once only";
    EXPECT_TRUE(form1.MImageInfo->toPlainText().isEmpty());
    EXPECT_TRUE(form1.currentFile().empty());
    Form1 = nullptr;
    Form2 = nullptr;
}

} // namespace
} // namespace orvanta
