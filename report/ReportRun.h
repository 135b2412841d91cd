#pragma once

#include <optional>
#include <string>

#include "platform/ChildProcess.h"
#include "platform/Path.h"

namespace orvanta {

/** One run of the tool on one file, into a report file of its own. */
class ReportRun {
public:
    /**
     * Creates reportFolder + "/report-<n>.txt" (n from a process-wide counter; exclusive create,
     * mode 0600) and starts `tool` with the single argument `file`, exactly its bytes, writing
     * its standard output into that file. If the tool cannot be started, the run has simply ended
     * with an empty report. Throws Failure("Cannot create file <reportpath>") only if the report
     * file itself cannot be made.
     */
    ReportRun(const Path& tool, const Path& file, const Path& reportFolder);
    /** Stops the tool if still running and removes the report file if still there. */
    ~ReportRun();

    ReportRun(const ReportRun&) = delete;
    ReportRun& operator=(const ReportRun&) = delete;

    /** The report file exists and is not a folder, and the tool has ended. Never blocks. */
    bool reportReady();
    /**
     * All bytes of the report. Throws Failure("Cannot open file <reportpath>") when it cannot be
     * opened as a regular file without following a symbolic link, Failure("Text exceeds memo
     * capacity") when it holds more than kMemoCapacity bytes (without reading them all), and
     * Failure("Cannot read file <reportpath>") when reading it fails.
     */
    std::string readReport() const;
    /** Deletes the report file; a failure is ignored. */
    void removeReport();
    void stopTool();
    const Path& reportPath() const { return reportPath_; }

private:
    Path reportPath_;
    std::optional<ChildProcess> tool_;
};

} // namespace orvanta
