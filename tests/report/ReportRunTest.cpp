#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "platform/PrivateFolder.h"
#include "report/ReportRun.h"
#include "report/ReportText.h"
#include "support/CapturedStandardError.h"
#include "support/JpegWriter.h"
#include "support/Processes.h"
#include "support/TestFiles.h"

namespace orvanta {
namespace {

const std::string kJhead = "/usr/bin/jhead";

// Looks with lstat, so a symlink counts by itself, even when it points nowhere. A failed lstat,
// for whatever reason, reads as absent.
bool exists(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// The event loop, which reaps the tool, runs between the looks. False means that waitUntil gave
// up.
bool waitReady(ReportRun& run)
{
    return test::waitUntil([&] { return run.reportReady(); });
}

/** The line of the report that starts with `label`; empty when there is none. */
std::string lineStartingWith(const std::string& report, const std::string& label)
{
    // The step is at the foot of the loop, past the line feed: with "a\nbc" start goes from 0 to
    // 2. A line feed at the very end leaves no empty last line to compare.
    for (std::size_t start = 0; start < report.size();) {
        const auto end = report.find('\n', start);
        const std::string line = report.substr(start, end - start);
        if (line.rfind(label, 0) == 0)
            return line;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return {};
}

// The sizes are compared first: with a tail longer than the text the subtraction would wrap around
// and compare() would throw out_of_range.
bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

/** Scratch space with a private report folder inside it. */
class ReportRunTest : public ::testing::Test {
protected:
    // Declared before reports_, which is made from its path. Members go in reverse order, so the
    // private folder is taken down while the scratch folder still stands.
    test::ScratchFolder scratch_;
    PrivateFolder reports_{std::vector<Path>{scratch_.path()}};

    /** A stand-in tool running `script` (see tests/standin/StandIn.cpp); it runs confined. */
    std::string fakeTool(const std::string& script)
    {
        // Numbered tool-1, tool-2 and so on, so a second tool does not overwrite the first. In a
        // script a real line feed parts two commands, while a backslash and an n stand for a line
        // feed to print.
        return test::writeStandIn(scratch_.file("tool-" + std::to_string(++tools_)), script);
    }

private:
    int tools_ = 0;
};

struct JpegCase {
    const char* name;
    const char* fileName;
    int width;
    int height;
};

void PrintTo(const JpegCase& c, std::ostream* os)
{
    *os << c.name;
}

class RealJheadTest : public ReportRunTest, public ::testing::WithParamInterface<JpegCase> {};

TEST_P(RealJheadTest, ReportNamesTheFileAndItsResolution)
{
    if (::access(kJhead.c_str(), X_OK) != 0)
        GTEST_SKIP() << "jhead is not installed at " << kJhead;
    const JpegCase& c = GetParam();
    test::JpegOptions options;
    options.width = c.width;
    options.height = c.height;
    const std::string picture = test::writeJpeg(scratch_.file(c.fileName), options);
    ReportRun run(kJhead, picture, reports_.path());
    ASSERT_TRUE(waitReady(run));
    const std::string report = readReportFile(run.reportPath());
    const std::string fileLine = lineStartingWith(report, "File name");
    EXPECT_TRUE(endsWith(fileLine, ": " + picture)) << report;
    const std::string resolution = std::to_string(c.width) + " x " + std::to_string(c.height);
    EXPECT_TRUE(endsWith(lineStartingWith(report, "Resolution"), ": " + resolution)) << report;
}

// Blanks, quotes and $(...) would come out changed if a shell took the name apart, and the last
// name is not UTF-8. In the first four rows width and height differ, so 64 x 48 reported as 48 x
// 64 would fail.
INSTANTIATE_TEST_SUITE_P(Cases, RealJheadTest,
                         ::testing::Values(JpegCase{"Plain", "photo.jpg", 64, 48},
                                           JpegCase{"Blanks", "my holiday photo.jpg", 33, 17},
                                           JpegCase{"Quotes", "it's \"one\".jpg", 8, 200},
                                           JpegCase{"CommandSubstitution", "$(touch pwned).jpg",
                                                    120, 90},
                                           JpegCase{"NonUtf8", "caf\xe9-\xff.jpg", 16, 16}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReportRunTest, ToolThatCannotStartGivesAnEmptyReadyReport)
{
    // The launcher finds out that it cannot start the tool, and ends at once.
    ReportRun run(scratch_.file("missing-tool"), scratch_.file("photo.jpg"), reports_.path());
    EXPECT_TRUE(waitReady(run));
    EXPECT_TRUE(exists(run.reportPath()));
    EXPECT_EQ(readReportFile(run.reportPath()), "");
}

TEST_F(ReportRunTest, ReportFileIsPrivateAndNamedByNumber)
{
    const auto tool = fakeTool("print hello\\n");
    ReportRun run(tool, "x", reports_.path());
    const std::string prefix = reports_.path() + "/report-";
    EXPECT_EQ(run.reportPath().rfind(prefix, 0), 0u) << run.reportPath();
    EXPECT_TRUE(endsWith(run.reportPath(), ".txt")) << run.reportPath();
    // The 4 is the length of ".txt": from a path ending in /report-17.txt, 17 is left.
    const std::string number =
        run.reportPath().substr(prefix.size(), run.reportPath().size() - prefix.size() - 4);
    EXPECT_FALSE(number.empty());
    EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos) << number;
    struct stat status {};
    ASSERT_EQ(::lstat(run.reportPath().c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    // 07777 drops the file type but keeps the set-id and sticky bits, so the mode has to be
    // exactly 0600, and that while the tool has not been waited for yet.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    ASSERT_TRUE(waitReady(run));
    EXPECT_EQ(readReportFile(run.reportPath()), "hello\n");
}

TEST_F(ReportRunTest, ToolGetsTheFileAsItsOnlyArgument)
{
    const auto tool = fakeTool("count-args\nprint $1");
    // A leading dash, blanks, both kinds of quotes, a line feed and a byte that is not UTF-8, in
    // one string. The 1 from count-args shows it was not split, and the absent "pwned" file that
    // no shell ran the $(...).
    const std::string file = "-v $(touch " + scratch_.file("pwned") + ") 'a\"\nb \xff.jpg";
    ReportRun run(tool, file, reports_.path());
    ASSERT_TRUE(waitReady(run));
    EXPECT_EQ(readReportFile(run.reportPath()), "1\n" + file);
    EXPECT_FALSE(exists(scratch_.file("pwned")));
}

TEST_F(ReportRunTest, TwoRunsInOneFolderKeepTheirOwnReports)
{
    const auto tool = fakeTool("print report for $1\\n");
    ReportRun first(tool, "one.jpg", reports_.path());
    ReportRun second(tool, "two.jpg", reports_.path());
    EXPECT_NE(first.reportPath(), second.reportPath());
    ASSERT_TRUE(waitReady(first));
    ASSERT_TRUE(waitReady(second));
    EXPECT_EQ(readReportFile(first.reportPath()), "report for one.jpg\n");
    EXPECT_EQ(readReportFile(second.reportPath()), "report for two.jpg\n");
}

TEST_F(ReportRunTest, HangingToolIsNeverReadyAndLeavesNothingBehind)
{
    const auto tool = fakeTool("print partial\\n\nhang");
    std::string reportPath;
    pid_t group = -1;
    {
        ReportRun run(tool, "photo.jpg", reports_.path());
        reportPath = run.reportPath();
        // The text in the file proves that the tool got going, so the looks below meet a
        // half-written report rather than one not begun.
        ASSERT_TRUE(test::waitUntil([&] { return test::fileBytes(reportPath) == "partial\n"; }));
        // A single child makes front() the process of this run. Its pid serves as the group's
        // number after the run is gone.
        ASSERT_EQ(test::childProcesses().size(), 1u);
        group = test::childProcesses().front();
        for (int look = 0; look < 20; ++look)
            EXPECT_FALSE(run.reportReady()) << "look " << look;
        EXPECT_TRUE(exists(reportPath));
    }
    EXPECT_FALSE(exists(reportPath));
    EXPECT_TRUE(test::waitUntil([&] { return test::liveGroupMembers(group).empty(); }));
}

TEST_F(ReportRunTest, ReportReplacedByAFolderIsNeverReady)
{
    // The tool cannot touch its report's name; whoever else can write the folder might.
    const std::string go = scratch_.file("go");
    // The tool waits for the go file, so it cannot end before its report has been swapped and its
    // pid noted.
    ReportRun run(fakeTool("wait-for " + go + "\nprint report\\n"), "photo.jpg", reports_.path());
    ASSERT_EQ(::unlink(run.reportPath().c_str()), 0);
    ASSERT_EQ(::mkdir(run.reportPath().c_str(), 0700), 0);
    ASSERT_EQ(test::childProcesses().size(), 1u);
    const pid_t tool = test::childProcesses().front();
    test::writeFile(go, "");
    // Reaped by the event loop: the tool has ended, whatever reportReady() says.
    ASSERT_TRUE(test::waitUntil([&] { return !test::processState(tool); }));
    EXPECT_FALSE(run.reportReady());
    struct stat status {};
    ASSERT_EQ(::lstat(run.reportPath().c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
}

// size is compared where fits is true; two of the refused rows leave it 0. The sparse row has an
// empty script, and the test itself stretches the file.
struct SizeCase {
    const char* name;
    const char* script;
    std::size_t size;
    bool fits;
    bool sparse = false;
};

void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReportSizeTest : public ReportRunTest, public ::testing::WithParamInterface<SizeCase> {};

// The sparse report is stretched to 64LL << 30 bytes, 64 GiB, without writing them; in a plain int
// that shift would overflow. The run still gets ready, and the refusal comes from readReportFile.
TEST_P(ReportSizeTest, ReportOverTheCapacityIsRefused)
{
    ReportRun run(fakeTool(GetParam().script), "photo.jpg", reports_.path());
    // The tool may not truncate; someone else with the folder may make the report huge.
    if (GetParam().sparse)
        ASSERT_EQ(::truncate(run.reportPath().c_str(), 64LL << 30), 0);
    ASSERT_TRUE(waitReady(run));
    struct stat status {};
    ASSERT_EQ(::stat(run.reportPath().c_str(), &status), 0);
    // What the tool wrote stays within the limit on disk even when it would write without end. The
    // sparse file is left out, its size being set by the test.
    if (!GetParam().sparse)
        EXPECT_LE(static_cast<std::size_t>(status.st_size), kReportLimit) << "the disk held more";
    if (GetParam().fits) {
        const std::string report = readReportFile(run.reportPath());
        EXPECT_EQ(report.size(), GetParam().size);
        EXPECT_EQ(report.find_first_not_of('\0'), std::string::npos);
    } else {
        EXPECT_EQ(test::failureOf([&] { readReportFile(run.reportPath()); }), "Text exceeds memo capacity");
    }
}

// The huge sparse report would exhaust memory if it were read before its size was checked.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportSizeTest,
    ::testing::Values(
        SizeCase{"AtCapacity", "repeat 4194304 \\0", kMemoCapacity, true},
        SizeCase{"OneByteOver", "repeat 4194305 \\0", kMemoCapacity + 1, false},
        // Stopped by its limit, one byte over the capacity: what it wrote is still refused.
        SizeCase{"WithoutEnd", "loop\nrepeat 1048576 \\0", 0, false},
        SizeCase{"HugeSparse", "", 0, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReplacedCase {
    const char* name;
    void (*replace)(const std::string& report, const std::string& scratch);
};

void PrintTo(const ReplacedCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReplacedReportTest : public ReportRunTest,
                           public ::testing::WithParamInterface<ReplacedCase> {};

TEST_P(ReplacedReportTest, IsNotOpened)
{
    test::writeFile(scratch_.file("secret"), "secret\n");
    ReportRun run(fakeTool("print report\\n"), "photo.jpg", reports_.path());
    // Replaced by someone who can write the folder: the tool itself cannot.
    GetParam().replace(run.reportPath(), scratch_.path());
    // Unlike a folder in the report's place, a link or a pipe does not keep the run from getting
    // ready; it is readReportFile that refuses it.
    ASSERT_TRUE(waitReady(run));
    EXPECT_EQ(test::failureOf([&] { readReportFile(run.reportPath()); }), "Cannot open file " + run.reportPath());
}

// Each row unlinks first, since symlink and mkfifo fail on a name that is taken. A dangling link
// could not be opened even if followed; the link to the secret file could, so that row shows that
// links are refused. A plain blocking open of a pipe without a writer would hang, so the last row
// also shows that reading returns.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplacedReportTest,
    ::testing::Values(ReplacedCase{"DanglingSymlink",
                                   [](const std::string& r, const std::string&) {
                                       ::unlink(r.c_str());
                                       ::symlink("/nonexistent", r.c_str());
                                   }},
                      ReplacedCase{"SymlinkToAnotherFile",
                                   [](const std::string& r, const std::string& scratch) {
                                       ::unlink(r.c_str());
                                       ::symlink((scratch + "/secret").c_str(), r.c_str());
                                   }},
                      ReplacedCase{"NamedPipe",
                                   [](const std::string& r, const std::string&) {
                                       ::unlink(r.c_str());
                                       ::mkfifo(r.c_str(), 0600);
                                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// After the removal the path can still be asked for, but the run is no longer ready and the file
// cannot be opened. The second removeReport() has to pass quietly with nothing left to delete.
TEST_F(ReportRunTest, RemoveReportDeletesIt)
{
    ReportRun run(fakeTool("print hello\\n"), "photo.jpg", reports_.path());
    ASSERT_TRUE(waitReady(run));
    run.removeReport();
    EXPECT_FALSE(exists(run.reportPath()));
    EXPECT_FALSE(run.reportReady());
    EXPECT_EQ(test::failureOf([&] { readReportFile(run.reportPath()); }), "Cannot open file " + run.reportPath());
    run.removeReport();
}

TEST_F(ReportRunTest, DestructorRemovesAReportLeftBehind)
{
    std::string reportPath;
    {
        ReportRun run(fakeTool("print hello\\n"), "photo.jpg", reports_.path());
        reportPath = run.reportPath();
        ASSERT_TRUE(waitReady(run));
        EXPECT_TRUE(exists(reportPath));
    }
    EXPECT_FALSE(exists(reportPath));
}

TEST_F(ReportRunTest, StopToolEndsTheRunWithWhatWasWritten)
{
    ReportRun run(fakeTool("print partial\\n\nhang"), "photo.jpg", reports_.path());
    ASSERT_TRUE(test::waitUntil([&] { return test::fileBytes(run.reportPath()) == "partial\n"; }));
    EXPECT_FALSE(run.reportReady());
    run.stopTool();
    EXPECT_TRUE(waitReady(run));
    EXPECT_EQ(readReportFile(run.reportPath()), "partial\n");
}

// What the launcher says reaches standard error once the event loop has reaped the tool, before
// anyone looks for the report; looking again tells it no second time.
TEST_F(ReportRunTest, LauncherWordsAreToldAsTheToolIsReaped)
{
    const std::string tool = scratch_.file("not-a-program");
    test::writeFile(tool, "neither ELF nor script\n");
    // Executable, so that the exec gets as far as the contents: without the permission it would
    // fail for another reason than the format.
    ASSERT_EQ(::chmod(tool.c_str(), 0700), 0);
    const test::CapturedStandardError errors(scratch_.file("errors.txt"));
    ReportRun run(tool, "photo.jpg", reports_.path());
    ASSERT_EQ(test::childProcesses().size(), 1u);
    const pid_t launcher = test::childProcesses().front();
    // Waits on the process table and does not ask the run, so whatever has been told by then came
    // from the event loop's reaping.
    ASSERT_TRUE(test::waitUntil([&] { return !test::processState(launcher); }));

    const std::string line =
        "orvanta: " + tool + ": orvanta-confine: cannot execute the tool: Exec format error";
    const std::vector<std::string> lines = errors.programLines();
    ASSERT_EQ(lines.size(), 1U) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0].substr(0, line.size()), line);
    EXPECT_TRUE(run.reportReady());
    EXPECT_EQ(readReportFile(run.reportPath()), "");
    EXPECT_EQ(errors.programLines(), lines);
}

TEST_F(ReportRunTest, ThrowsWhenTheReportFileCannotBeMade)
{
    // This folder is not made, so the constructor has to throw. The report's number cannot be
    // known here, so the message is checked at both ends, up to "/report-" and from ".txt" on.
    const std::string folder = scratch_.file("missing");
    const std::string message =
        test::failureOf([&] { ReportRun run(fakeTool("print hi\\n"), "photo.jpg", folder); });
    const std::string prefix = "Cannot create file " + folder + "/report-";
    EXPECT_EQ(message.rfind(prefix, 0), 0u) << message;
    EXPECT_TRUE(endsWith(message, ".txt")) << message;
}

} // namespace
} // namespace orvanta
