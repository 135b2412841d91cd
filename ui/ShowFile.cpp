// Showing one file in the main window: jhead's report, the file's name and its preview.

#include <algorithm>
#include <utility>

#include <QEventLoop>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTimer>

#include "browse/FileList.h"
#include "picture/DecodeJob.h"
#include "picture/PictureFile.h"
#include "platform/PathRules.h"
#include "platform/RegularFile.h"
#include "platform/VisibleText.h"
#include "report/ReportRun.h"
#include "report/ReportText.h"
#include "report/ToolLookup.h"
#include "desktop/BusyCursor.h"
#include "wait/HandlerEdge.h"
#include "ui/OneLineLabel.h"
#include "wait/StorageWait.h"
#include "ui/TImage.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

namespace orvanta {

void TForm1::GetJpegFileHeader(const Path& path)
{
    // A nested Open may clear the list this path came from while the report is awaited.
    Path file = path;
    if (reportFolder_.empty())
        return; // the user was told at start-up that no reports can be made

    // The picture is read and decoded while jhead runs and its report is awaited.
    std::shared_ptr<DecodeJob> decode = takeDecodeFor(file);
    forCall_ = {file, std::move(decode)};
    if (waiting_) {
        // A wait runs further down the stack: it takes this call over, and this handler returns
        // at once rather than wait inside it. The older call gives up, as the user has moved on.
        newest_ = std::move(file);
        if (pause_)
            pause_->quit();
        return;
    }
    showWhenReported(std::move(file));
}

void TForm1::showWhenReported(Path file)
{
    const BusyCursor busy(*this);
    const QScopedValueRollback<bool> waiting(waiting_, true);
    for (;;) {
        // Going out of scope stops a superseded tool at once; it is reaped when it ends.
        ReportRun run(findJhead(), file, reportFolder_);
        PictureSource picture;
        WaitEnd end = waitForReport(run, file);
        if (end == WaitEnd::Reported)
            end = waitForPicture(file, picture);
        switch (end) {
        case WaitEnd::Superseded:
            file = std::move(*std::exchange(newest_, std::nullopt));
            continue;
        case WaitEnd::GivenUp:
            forCall_ = {};
            return;
        case WaitEnd::Reported:
            showReport(run, file, std::move(picture));
            return;
        }
    }
}

void TForm1::showReport(ReportRun& run, const Path& file, PictureSource picture)
{
    MImageInfo->clear();
    Label1->setText(visibleText(fileNameOf(file)));
    showReportText(reportText(run.readReport(), file));
    run.removeReport();
    // The call's decode serves only through the source now: one of a file that changed since
    // goes before the picture of its new bytes takes memory.
    forCall_ = {};
    // Made from the file's bytes as a worker found them just now: the call's decode's, when the
    // file is still the one it read.
    Image1->setPicture(pictureFrom(file, std::move(picture)));
    CurrentFile = file;
    decodeAhead();
}

TForm1::WaitEnd TForm1::waitForPicture(const Path& file, PictureSource& picture)
{
    // The file is looked at before the report is shown, so that showing it all runs as one
    // piece; a failure to read it is raised where the picture is loaded.
    if (!hasPictureExtension(file))
        return WaitEnd::Reported;
    const std::shared_ptr<DecodeJob> early = forCall_.file == file ? forCall_.job : nullptr;
    StorageCall<PictureSource> gather([file, early] { return readPictureSource(file, early); });
    switch (gather.await({[this] { return newest_.has_value(); }, &pause_})) {
    case StorageWaitEnd::Answered:
        picture = gather.take();
        return WaitEnd::Reported;
    case StorageWaitEnd::Interrupted:
        return WaitEnd::Superseded;
    case StorageWaitEnd::GivenUp:
        break;
    }
    return WaitEnd::GivenUp;
}

std::shared_ptr<DecodeJob> TForm1::takeDecodeFor(const Path& file)
{
    // What was decoded ahead, and the decode of a call this one takes over, are of no use once
    // the user goes elsewhere. They are let go before the new decode asks for memory, so that it
    // waits for theirs to come back; one of this very file serves instead.
    std::shared_ptr<DecodeJob> same;
    for (FileDecode* held : {&ahead_, &forCall_}) {
        FileDecode old = std::exchange(*held, {});
        if (old.job && !same && old.file == file)
            same = std::move(old.job);
    }
    if (same && same->needNow())
        return same;
    // One ahead that gave up: its room goes back before the new decode asks for one.
    same = nullptr;
    return std::make_shared<DecodeJob>(file);
}

void TForm1::decodeAhead()
{
    if (const auto next = fileAhead(FileList, FileIndex, static_cast<int>(travel_)))
        ahead_ = {*next, std::make_shared<DecodeJob>(*next, PictureMemory::Need::Ahead)};
}

TForm1::WaitEnd TForm1::waitForReport(ReportRun& run, const Path& file)
{
    PatienceAtEnd patience;
    std::optional<StorageCall<bool>> storageAnswers;
    for (int test = 0; test < reportWait_.tests; ++test) {
        pauseKeepingWindowUsable();
        if (newest_)
            return WaitEnd::Superseded;
        // A program that a signal told to end has no use for the report. A closed one waits
        // for a report that can still come, but not on storage that does not answer: the tool
        // would be stuck on it too. Whether it answers, a look at the file tells.
        if (HandlerEdge::promptStopRequested())
            return WaitEnd::GivenUp;
        if (HandlerEdge::stopRequested()) {
            if (!storageAnswers)
                storageAnswers.emplace([file] { return identityOf(file).has_value(); });
            else if (!storageAnswers->answered() && patience.exhausted())
                return WaitEnd::GivenUp;
        }
        if (run.reportReady())
            return WaitEnd::Reported;
    }
    return WaitEnd::GivenUp;
}

void TForm1::pauseKeepingWindowUsable()
{
    // Once the program is to end, the wait looks often, so that it ends within a second.
    constexpr std::chrono::milliseconds kPauseAtEnd{50};
    QEventLoop pause;
    const QScopedValueRollback<QEventLoop*> current(pause_, &pause);
    QTimer::singleShot(HandlerEdge::stopRequested() ? std::min(kPauseAtEnd, reportWait_.pause)
                                                    : reportWait_.pause,
                       &pause, &QEventLoop::quit);
    pause.exec();
}

void TForm1::showReportText(const QString& text)
{
    if (MImageInfo->toPlainText() != text)
        MImageInfo->setPlainText(text);
}

} // namespace orvanta
