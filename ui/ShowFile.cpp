// Showing one file in the main window: jhead's report, the file's name and its preview.

#include <QEventLoop>
#include <QPlainTextEdit>
#include <QTimer>

#include "picture/PictureFile.h"
#include "platform/DisplayText.h"
#include "platform/PathRules.h"
#include "report/ReportRun.h"
#include "report/ReportText.h"
#include "report/ToolLookup.h"
#include "ui/AccelLabel.h"
#include "ui/BusyCursor.h"
#include "ui/HandlerEdge.h"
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
    ReportRun run(findJhead(), file, reportFolder_);
    if (!waitForReport(run, call))
        return;

    MImageInfo->clear();
    Label1->setText(displayText(fileNameOf(file)));
    showReportText(reportText(run.readReport()));
    run.removeReport();
    Image1->setPicture(loadPictureFile(file));
    CurrentFile = file;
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
