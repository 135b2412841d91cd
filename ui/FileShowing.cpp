#include "ui/FileShowing.h"

#include <string_view>
#include <utility>

#include "desktop/BusyCursor.h"
#include "picture/DecodeJob.h"
#include "platform/Failure.h"
#include "platform/PathRules.h"
#include "platform/RegularFile.h"
#include "report/ReportRun.h"
#include "report/ReportText.h"
#include "report/ToolLookup.h"
#include "wait/StorageCall.h"

namespace orvanta {

namespace {

std::string_view bytesOf(const PictureSource& picture)
{
    if (!picture.bytes)
        return {};
    return {reinterpret_cast<const char*>(picture.bytes->data()), picture.bytes->size()};
}

} // namespace

FileShowing::FileShowing(QWidget& window, Show show)
    : window_(window)
    , show_(std::move(show))
{
}

void FileShowing::show(const Path& path)
{
    // A nested Open may clear the list this path came from while the report is awaited.
    Path file = path;
    if (reportFolder_.empty())
        return; // the user was told at start-up that no reports can be made

    // The picture is read and decoded while jhead runs and its report is awaited.
    std::shared_ptr<DecodeJob> decode = takeDecodeFor(file);
    forCall_ = {file, std::move(decode)};
    // A wait runs further down the stack: it takes this call over, and this handler returns at
    // once rather than wait inside it. The older call gives up, as the user has moved on.
    if (takeOver(line_)) {
        newest_ = std::move(file);
        return;
    }
    showWhenReported(std::move(file));
}

void FileShowing::showWhenReported(Path file)
{
    const BusyCursor busy(window_);
    for (;;) {
        // Going out of scope stops a superseded tool at once; it is reaped when it ends.
        ReportRun run(findJhead(), file, reportFolder_);
        GatheredFile gathered;
        WaitEnd end = waitForReport(run, file);
        if (end == WaitEnd::Done)
            end = waitForGathering(run, file, gathered);
        switch (end) {
        case WaitEnd::TakenOver:
            file = std::move(*std::exchange(newest_, std::nullopt));
            continue;
        case WaitEnd::TimedOut:
        case WaitEnd::Ending:
            forCall_ = {};
            return;
        case WaitEnd::Done:
            show_(run, file, std::move(gathered));
            return;
        }
    }
}

WaitEnd FileShowing::waitForReport(ReportRun& run, const Path& file)
{
    // A program that a signal told to end has no use for the report. A closed one waits for a
    // report that can still come, but not on storage that does not answer: the tool would be
    // stuck on it too. Whether it answers, a look at the file tells.
    std::optional<StorageCall<bool>> look;
    const auto storageAnswers = [&] {
        if (!look)
            look.emplace([file] { return identityOf(file).has_value(); });
        return look->answered();
    };
    return waitFor({.done = [&] { return run.reportReady(); }, .period = reportWait_.pause},
                   {.limit = reportWait_.pause * reportWait_.tests,
                    .atEnd = AtEnd::Patience,
                    .storageAnswers = storageAnswers,
                    .line = &line_});
}

WaitEnd FileShowing::waitForGathering(const ReportRun& run, const Path& file,
                                      GatheredFile& gathered)
{
    // The file is looked at before the report is shown, so that showing it all runs as one
    // piece; a failure to read it is raised where the picture is loaded. Its bytes, as big as
    // the file, are searched here too, for the lines of the report a value ran on to.
    const std::shared_ptr<DecodeJob> early = forCall_.file == file ? forCall_.job : nullptr;
    StorageCall<GatheredFile> gather([file, early, report = run.reportPath()] {
        GatheredFile found;
        if (hasPictureExtension(file))
            found.picture = readPictureSource(file, early);
        try {
            found.reportText = reportText(readReportFile(report), file, bytesOf(found.picture));
        } catch (const Failure&) {
            found.reportFailure = std::current_exception();
        }
        return found;
    });
    const WaitEnd end = gather.await(storageWait(InputRule::LetThrough, &line_));
    if (end == WaitEnd::Done)
        gathered = gather.take();
    return end;
}

std::shared_ptr<DecodeJob> FileShowing::takeDecodeFor(const Path& file)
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

void FileShowing::decodeAhead(const std::optional<Path>& next)
{
    if (next)
        ahead_ = {*next, std::make_shared<DecodeJob>(*next, PictureMemory::Need::Ahead)};
}

} // namespace orvanta
