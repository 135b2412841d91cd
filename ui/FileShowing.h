#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <QString>

#include "picture/PictureFile.h"
#include "platform/Path.h"
#include "wait/Wait.h"

class QWidget;

namespace orvanta {

class DecodeJob;
class ReportRun;

/** How long a report is waited for: a pause before each test, and how many tests. */
struct ReportWait {
    std::chrono::milliseconds pause{200};
    int tests = 50;
};

/** What a worker gathered to show a file once jhead had ended. */
struct GatheredFile {
    PictureSource picture;
    /** The text box's text, made from the report and the file's bytes as the picture's read. */
    QString reportText;
    /** Why the report could not be read; it is raised where the report would show. */
    std::exception_ptr reportFailure;
};

/**
 * Showing one file in the main window, all but the widgets: jhead's report run and its wait,
 * the picture and the report's text gathered once it has ended, and the decodes held for the
 * newest call and for the file a step ahead would show. One showing runs at a time: a newer call takes the running wait over.
 */
class FileShowing {
public:
    /** Shows what a showing found: the report's run, the file, what was gathered. */
    using Show = std::function<void(ReportRun& run, const Path& file, GatheredFile gathered)>;

    FileShowing(QWidget& window, Show show);

    /** Shows `path` once its report is there; during a showing, hands it over and returns. */
    void show(const Path& path);
    /** The call's decode serves only through the picture's source from now on. */
    void letCallDecodeGo() { forCall_ = {}; }
    /** Starts decoding the file the next step would show, if there is one. */
    void decodeAhead(const std::optional<Path>& next);

    const Path& fileDecodedAhead() const { return ahead_.file; }
    const std::shared_ptr<DecodeJob>& pictureDecodedAhead() const { return ahead_.job; }
    void setReportFolder(const Path& folder) { reportFolder_ = folder; }
    void setReportWait(ReportWait wait) { reportWait_ = wait; }

private:
    /** A picture's decode, and the file it reads. */
    struct FileDecode {
        Path file;
        std::shared_ptr<DecodeJob> job;
    };
    void showWhenReported(Path file);
    WaitEnd waitForReport(ReportRun& run, const Path& file);
    WaitEnd waitForGathering(const ReportRun& run, const Path& file, GatheredFile& gathered);
    std::shared_ptr<DecodeJob> takeDecodeFor(const Path& file);

    QWidget& window_;
    Show show_;
    Path reportFolder_;
    ReportWait reportWait_;
    WaitLine line_;
    /** The file of the newest call, which the running wait takes over. */
    std::optional<Path> newest_;
    /**
     * The pictures decoded without being shown yet: the newest call's, started with the call,
     * and the one a step ahead. How many are held at once, pictureMemory() decides.
     */
    FileDecode forCall_;
    FileDecode ahead_;
};

} // namespace orvanta
