#include "report/ReportRun.h"

#include <algorithm>
#include <atomic>
#include <cerrno>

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

} // namespace

ReportRun::ReportRun(const Path& tool, const Path& file, const Path& reportFolder)
{
    const FileDescriptor report(createReportFile(reportFolder, reportPath_));
    // Never the tool alone: without the launcher nothing starts, and the run ends with an empty
    // report as for a tool that cannot start.
    const Path launcher = tool.empty() ? Path() : findConfiner();
    tool_.emplace(launcher,
                  Paths{"--output-limit=" + std::to_string(kReportLimit), "--", tool, file},
                  report.get());
}

ReportRun::~ReportRun()
{
    stopTool();
    removeReport();
}

bool ReportRun::reportReady()
{
    const bool toolEnded = tool_->finished();
    struct stat status {};
    return toolEnded && ::lstat(reportPath_.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

std::string ReportRun::readReport() const
{
    // Non-blocking so that a pipe put in the report's place cannot hang the window.
    const FileDescriptor report(
        ::open(reportPath_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat status {};
    if (!report.isOpen() || ::fstat(report.get(), &status) != 0 || !S_ISREG(status.st_mode))
        throw Failure("Cannot open file " + reportPath_);
    if (static_cast<unsigned long long>(status.st_size) > kMemoCapacity)
        throw Failure("Text exceeds memo capacity");
    // The tool may still be writing; one byte over the capacity is enough to know.
    std::string bytes = readAtMost(report.get(), kMemoCapacity + 1,
                                   static_cast<std::size_t>(status.st_size), reportPath_);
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
    tool_->stop();
}

void ReportRun::whenToolEnded(QObject* context, std::function<void()> callback)
{
    tool_->whenEnded(context, std::move(callback));
}

} // namespace orvanta
