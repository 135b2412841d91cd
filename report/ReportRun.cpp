#include "report/ReportRun.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Failure.h"
#include "platform/FileDescriptor.h"
#include "report/ReportText.h"
#include "report/ToolLookup.h"

namespace orvanta {

namespace {

std::atomic<unsigned long> nextReportNumber{1};

Path nextReportPath(const Path& reportFolder)
{
    return reportFolder + "/report-" + std::to_string(nextReportNumber++) + ".txt";
}

/** Sets reportPath to the file it made; a name someone else already took is passed over. */
int createReportFile(const Path& reportFolder, Path& reportPath)
{
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        reportPath = nextReportPath(reportFolder);
        const int fd =
            ::open(reportPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            break;
    }
    throw Failure("Cannot create file " + reportPath);
}

/** Reads at most `limit` bytes; stops early at the end of the file. */
std::string readAtMost(int fd, std::size_t limit, std::size_t expectedSize, const Path& path)
{
    std::string bytes;
    bytes.reserve(std::min(expectedSize, limit));
    char chunk[64 * 1024];
    while (bytes.size() < limit) {
        const ssize_t got = ::read(fd, chunk, std::min(sizeof chunk, limit - bytes.size()));
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw Failure("Cannot read file " + path);
        }
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    return bytes;
}

// What the launcher may say about one run: its refusal, or the calls it named (at most a few
// dozen lines); more is cut off.
constexpr std::size_t kLauncherWordsAtMost = 4096;
// Distinct lines told in one session: every picture's run says the same when the kernel lacks
// something, and the log must not fill when a switch names each refused call with its arguments.
constexpr std::size_t kLinesToldAtMost = 256;

/** Writes `line` to standard error unless it was written before. */
void tellOnce(const std::string& line)
{
    static std::mutex told;
    static std::set<std::string> lines;
    const std::lock_guard<std::mutex> lock(told);
    if (lines.size() >= kLinesToldAtMost || !lines.insert(line).second)
        return;
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

/** The launcher's own standard error: a pipe that drops what it cannot take at once. */
std::pair<FileDescriptor, FileDescriptor> launcherWordsPipe()
{
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return {};
    return {FileDescriptor(ends[0]), FileDescriptor(ends[1])};
}

} // namespace

ReportRun::ReportRun(const Path& tool, const Path& file, const Path& reportFolder)
    : tool_(tool)
{
    const FileDescriptor report(createReportFile(reportFolder, reportPath_));
    auto [words, wordsInput] = launcherWordsPipe();
    launcherWords_ = std::move(words);
    // Never the tool alone: without the launcher nothing starts, and the run ends with an empty
    // report as for a tool that cannot start. The tool dies with this process.
    const Path launcher = tool.empty() ? Path() : findConfiner();
    // The launcher's words are told as soon as the tool is reaped, whoever reaps it.
    run_.emplace(launcher,
                 Paths{"--output-limit=" + std::to_string(kReportLimit),
                       "--parent=" + std::to_string(::getpid()), "--", tool, file},
                 report.get(), wordsInput.get(), [this] { tellLauncherWords(); });
}

ReportRun::~ReportRun()
{
    stopTool();
    removeReport();
}

void ReportRun::tellLauncherWords()
{
    if (!launcherWords_.isOpen())
        return;
    std::string words;
    char chunk[1024];
    while (words.size() < kLauncherWordsAtMost) {
        const ssize_t got = ::read(launcherWords_.get(), chunk,
                                   std::min(sizeof chunk, kLauncherWordsAtMost - words.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        words.append(chunk, static_cast<std::size_t>(got));
    }
    launcherWords_ = FileDescriptor();
    std::string_view rest = words;
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        if (end > 0)
            tellOnce("orvanta: " + tool_ + ": " + std::string(rest.substr(0, end)));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
}

bool ReportRun::reportReady()
{
    const bool toolEnded = run_->finished();
    struct stat status {};
    return toolEnded && ::lstat(reportPath_.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

std::string readReportFile(const Path& reportPath)
{
    // Non-blocking so that a pipe put in the report's place cannot hang the window.
    const FileDescriptor report(
        ::open(reportPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat status {};
    if (!report.isOpen() || ::fstat(report.get(), &status) != 0 || !S_ISREG(status.st_mode))
        throw Failure("Cannot open file " + reportPath);
    if (static_cast<unsigned long long>(status.st_size) > kMemoCapacity)
        throw Failure("Text exceeds memo capacity");
    // The tool may still be writing; one byte over the capacity is enough to know.
    std::string bytes = readAtMost(report.get(), kMemoCapacity + 1,
                                   static_cast<std::size_t>(status.st_size), reportPath);
    if (bytes.size() > kMemoCapacity)
        throw Failure("Text exceeds memo capacity");
    return bytes;
}

void ReportRun::removeReport()
{
    ::unlink(reportPath_.c_str());
}

void ReportRun::stopTool()
{
    run_->stop();
}

} // namespace orvanta
