#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/ChildProcess.h"
#include "platform/FileDescriptor.h"
#include "platform/Path.h"
#include "report/ReportText.h"

namespace orvanta {

/**
 * The most a tool may write: one byte over the text box's capacity, so that a longer report is
 * still told apart ("Text exceeds memo capacity") while the disk never holds more.
 */
inline constexpr std::size_t kReportLimit = kMemoCapacity + 1;

/**
 * All bytes of the report file at `reportPath`, for any thread. Throws Failure("Cannot open file
 * <reportpath>") when it cannot be opened as a regular file without following a symbolic link,
 * Failure("Text exceeds memo capacity") when it holds more than kMemoCapacity bytes (without
 * reading them all), and Failure("Cannot read file <reportpath>") when reading it fails.
 */
std::string readReportFile(const Path& reportPath);

/** One run of the tool on one file, into a report file of its own. */
class ReportRun {
public:
    /**
     * Creates reportFolder + "/report-<n>.txt" (n from a process-wide counter; exclusive create,
     * mode 0600) and starts `tool` with the single argument `file`, exactly its bytes, writing
     * its standard output into that file, always confined: through orvanta-confine
     * (findConfiner()), which limits the report to kReportLimit bytes and kills the tool when
     * this process ends. A tool stopped by one of its limits has ended like any other. What the
     * launcher itself says (why it refused to run the tool, or the calls it named under
     * ORVANTA_CONFINE_LOG=1) is written to this process's standard error once the tool has
     * ended, as "orvanta: <tool>: <line>", each line once per process; the tool's own standard
     * error is dropped. If the tool or the launcher is missing, or the tool
     * cannot be started or confined, the run has simply ended with an empty report. Throws
     * Failure("Cannot create file <reportpath>") only if the report file itself cannot be made.
     */
    ReportRun(const Path& tool, const Path& file, const Path& reportFolder);
    /**
     * Stops the tool if still running, without waiting for it (it is reaped when it ends), and
     * removes the report file if still there.
     */
    ~ReportRun();

    ReportRun(const ReportRun&) = delete;
    ReportRun& operator=(const ReportRun&) = delete;

    /** The report file exists and is not a folder, and the tool has ended. Never blocks. */
    bool reportReady();
    /** Deletes the report file; a failure is ignored. */
    void removeReport();
    /**
     * Stops the tool without waiting for it (ChildProcess::stop): it is told to end now, killed
     * when it takes too long, and reportReady() turns true once it has ended.
     */
    void stopTool();
    const Path& reportPath() const { return reportPath_; }

private:
    void tellLauncherWords();

    Path tool_;
    Path reportPath_;
    FileDescriptor launcherWords_;
    std::optional<ChildProcess> run_;
};

} // namespace orvanta
