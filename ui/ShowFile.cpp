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
#include "platform/DisplayText.h"
#include "platform/PathRules.h"
#include "platform/RegularFile.h"
#include "report/ReportRun.h"
#include "report/ReportText.h"
#include "report/ToolLookup.h"
#include "ui/BusyCursor.h"
#include "ui/HandlerEdge.h"
#include "ui/OneLineLabel.h"
#include "ui/StorageWait.h"
#include "ui/TImage.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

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
    const QScopedValueRollback<ShowRequest*> awaited(awaited_, &request);
    for (;;) {
        // Going out of scope stops a superseded tool at once; it is reaped when it ends.
        ReportRun run(findJhead(), request.file, reportFolder_);
        PictureSource picture;
        WaitEnd end = waitForReport(run, request);
        if (end == WaitEnd::Reported)
            end = waitForPicture(request, picture);
        switch (end) {
        case WaitEnd::Superseded:
            request = std::move(*std::exchange(newest_, std::nullopt));
            continue;
        case WaitEnd::GivenUp:
            return;
        case WaitEnd::Reported:
            showReport(run, request, std::move(picture));
            return;
        }
    }
}

void TForm1::showReport(ReportRun& run, const ShowRequest& request, PictureSource picture)
{
    MImageInfo->clear();
    Label1->setText(displayText(fileNameOf(request.file)));
    showReportText(reportText(run.readReport()));
    run.removeReport();
    // Made from the file's bytes as a worker found them just now: the early decode's, when the
    // file is still the one it read.
    Image1->setPicture(pictureFrom(request.file, std::move(picture)));
    CurrentFile = request.file;
    decodeAhead();
}

TForm1::WaitEnd TForm1::waitForPicture(const ShowRequest& request, PictureSource& picture)
{
    // The file is looked at before the report is shown, so that showing it all runs as one
    // piece; a failure to read it is raised where the picture is loaded.
    if (!hasPictureExtension(request.file))
        return WaitEnd::Reported;
    StorageCall<PictureSource> gather(
        [file = request.file, early = request.early] { return readPictureSource(file, early); });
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
    // What was decoded ahead, and the decodes of the calls this one takes over, are of no use
    // once the user goes elsewhere. They go before a new decode takes memory, so that no older
    // picture is held beside the new one; one of this very file serves instead.
    aheadHeldBack_ = false;
    std::shared_ptr<DecodeJob> same;
    const auto keepIfSame = [&](std::shared_ptr<DecodeJob> job, const Path& of) {
        if (job && !same && of == file)
            same = std::move(job);
    };
    keepIfSame(std::exchange(ahead_, nullptr), std::exchange(aheadFile_, Path()));
    if (newest_)
        keepIfSame(std::exchange(newest_->early, nullptr), newest_->file);
    if (awaited_)
        keepIfSame(std::exchange(awaited_->early, nullptr), awaited_->file);
    return same ? same : std::make_shared<DecodeJob>(file);
}

void TForm1::decodeAhead()
{
    // With the picture window still on an older picture, the next one would make three at
    // once; it waits until the window takes the preview's picture or is closed.
    aheadHeldBack_ = pictureWindowHoldsAnotherPicture();
    if (aheadHeldBack_)
        return;
    if (const auto next = fileAhead(FileList, FileIndex, static_cast<int>(travel_))) {
        ahead_ = std::make_shared<DecodeJob>(*next);
        aheadFile_ = *next;
    }
}

void TForm1::decodeAheadIfHeldBack()
{
    if (aheadHeldBack_)
        decodeAhead();
}

bool TForm1::pictureWindowHoldsAnotherPicture() const
{
    if (!Form2 || !Form2->isVisible())
        return false;
    const std::shared_ptr<JpegPicture>& large = Form2->Image1->picture();
    const std::shared_ptr<JpegPicture>& preview = Image1->picture();
    return large && large->decoding() && !(preview && preview->decoding() == large->decoding());
}

TForm1::WaitEnd TForm1::waitForReport(ReportRun& run, const ShowRequest& request)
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
                storageAnswers.emplace([file = request.file] { return identityOf(file).has_value(); });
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
