// Showing one file in the main window: jhead's report, the file's name and its preview.

#include <utility>

#include <QEventLoop>
#include <QPlainTextEdit>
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
    const Path file = path;
    if (reportFolder_.empty())
        return; // the user was told at start-up that no reports can be made

    const BusyCursor busy(*this);
    const std::uint64_t call = ++newestCall_;
    // The picture is read and decoded while jhead runs and its report is awaited.
    const std::shared_ptr<DecodeJob> early = takeDecodeFor(file);
    ReportRun run(findJhead(), file, reportFolder_);
    if (!waitForReport(run, call))
        return;

    MImageInfo->clear();
    Label1->setText(displayText(fileNameOf(file)));
    showReportText(reportText(run.readReport()));
    run.removeReport();
    // Loaded from the file's bytes as they are now; the early decode serves only if it was
    // made from exactly these.
    Image1->setPicture(loadPictureFile(file, early));
    CurrentFile = file;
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

bool TForm1::waitForReport(ReportRun& run, std::uint64_t call)
{
    for (int test = 0; test < reportWait_.tests; ++test) {
        pauseKeepingWindowUsable();
        // A newer call started while this one waited: the user has moved on, and showing this
        // file now would paint an older file over the one asked for last. Nor is a report of use
        // to a program that a signal told to end.
        if (newestCall_ != call || HandlerEdge::promptStopRequested())
            return false;
        if (run.reportReady())
            return true;
    }
    return false;
}

void TForm1::pauseKeepingWindowUsable()
{
    QEventLoop pause;
    QTimer::singleShot(reportWait_.pause, &pause, &QEventLoop::quit);
    pause.exec();
}

void TForm1::showReportText(const QString& text)
{
    if (MImageInfo->toPlainText() != text)
        MImageInfo->setPlainText(text);
}

} // namespace orvanta
