// Showing one file in the main window: jhead's report, the file's name and its preview.

#include <utility>

#include <QEventLoop>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTimer>

#include "browse/FileList.h"
#include "picture/DecodeJob.h"
#include "picture/PictureFile.h"
#include "platform/DisplayText.h"
#include "platform/PathRules.h"
#include "report/ReportRun.h"
#include "report/ReportText.h"
#include "report/ToolLookup.h"
#include "ui/BusyCursor.h"
#include "ui/HandlerEdge.h"
#include "ui/OneLineLabel.h"
#include "ui/TImage.h"
#include "ui/Unit1.h"

namespace orvanta {

void TForm1::GetJpegFileHeader(const Path& path)
{
    // A nested Open may clear the list this path came from while the report is awaited.
    ShowRequest request{path, nullptr};
    if (reportFolder_.empty())
        return; // the user was told at start-up that no reports can be made

    // The picture is read and decoded while jhead runs and its report is awaited.
    request.early = takeDecodeFor(request.file);
    if (waiting_) {
        // A wait runs further down the stack: it takes this call over, and this handler returns
        // at once rather than wait inside it. The older call gives up, as the user has moved on.
        newest_ = std::move(request);
        if (pause_)
            pause_->quit();
        return;
    }
    showWhenReported(std::move(request));
}

void TForm1::showWhenReported(ShowRequest request)
{
    const BusyCursor busy(*this);
    const QScopedValueRollback<bool> waiting(waiting_, true);
    for (;;) {
        // Going out of scope stops a superseded tool at once; it is reaped when it ends.
        ReportRun run(findJhead(), request.file, reportFolder_);
        switch (waitForReport(run)) {
        case WaitEnd::Superseded:
            request = std::move(*std::exchange(newest_, std::nullopt));
            continue;
        case WaitEnd::GivenUp:
            return;
        case WaitEnd::Reported:
            showReport(run, request);
            return;
        }
    }
}

void TForm1::showReport(ReportRun& run, const ShowRequest& request)
{
    MImageInfo->clear();
    Label1->setText(displayText(fileNameOf(request.file)));
    showReportText(reportText(run.readReport()));
    run.removeReport();
    // Loaded from the file's bytes as they are now; the early decode serves only if it was
    // made from exactly these.
    Image1->setPicture(loadPictureFile(request.file, request.early));
    CurrentFile = request.file;
    decodeAhead();
}

std::shared_ptr<DecodeJob> TForm1::takeDecodeFor(const Path& file)
{
    // Whatever was decoded ahead is of no use once the user goes elsewhere.
    std::shared_ptr<DecodeJob> ahead = std::exchange(ahead_, nullptr);
    if (ahead && std::exchange(aheadFile_, Path()) == file)
        return ahead;
    return std::make_shared<DecodeJob>(file);
}

void TForm1::decodeAhead()
{
    if (const auto next = fileAhead(FileList, FileIndex, static_cast<int>(travel_))) {
        ahead_ = std::make_shared<DecodeJob>(*next);
        aheadFile_ = *next;
    }
}

TForm1::WaitEnd TForm1::waitForReport(ReportRun& run)
{
    for (int test = 0; test < reportWait_.tests; ++test) {
        pauseKeepingWindowUsable();
        if (newest_)
            return WaitEnd::Superseded;
        // A program that a signal told to end has no use for the report.
        if (HandlerEdge::promptStopRequested())
            return WaitEnd::GivenUp;
        if (run.reportReady())
            return WaitEnd::Reported;
    }
    return WaitEnd::GivenUp;
}

void TForm1::pauseKeepingWindowUsable()
{
    QEventLoop pause;
    const QScopedValueRollback<QEventLoop*> current(pause_, &pause);
    QTimer::singleShot(reportWait_.pause, &pause, &QEventLoop::quit);
    pause.exec();
}

void TForm1::showReportText(const QString& text)
{
    if (MImageInfo->toPlainText() != text)
        MImageInfo->setPlainText(text);
}

} // namespace orvanta
