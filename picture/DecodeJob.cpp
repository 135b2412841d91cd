#include "picture/DecodeJob.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>

#include <QPromise>
#include <QThread>
#include <QThreadPool>

#include "picture/PictureFile.h"
#include "platform/Failure.h"

namespace orvanta {

// Shared by the job and its worker. Everything but the flag is guarded by the mutex; the
// worker writes, the window's thread reads.
struct DecodeJob::Work {
    std::atomic<bool> cancelled{false};
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    SharedBytes bytes;
    Decoded result;
    bool finished = false;

    void publishBytes(SharedBytes read)
    {
        const std::lock_guard lock(mutex);
        bytes = std::move(read);
    }

    void finish(Decoded decoded)
    {
        {
            const std::lock_guard lock(mutex);
            result = std::move(decoded);
            finished = true;
        }
        changed.notify_all();
    }
};

namespace {

QThreadPool& pictureWorkers()
{
    static QThreadPool workers;
    static const bool configured = [] {
        // Enough for the picture being shown, the one decoded ahead and the picture window's.
        workers.setMaxThreadCount(std::max(3, QThread::idealThreadCount()));
        return true;
    }();
    (void)configured;
    return workers;
}

SharedBytes readQuietly(const Path& file)
{
    // A file that cannot be read is reported when the window loads it, not here.
    try {
        return std::make_shared<const PictureBytes>(readPictureBytes(file));
    } catch (const Failure&) {
        return nullptr;
    }
}

/** Runs the work on a worker; the future finishes after the work has published its result. */
QFuture<void> startOnWorker(std::function<void()> work)
{
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    pictureWorkers().start([promise, work = std::move(work)] {
        work();
        promise->finish();
    });
    return future;
}

} // namespace

DecodeJob::DecodeJob(const Path& file)
    : work_(std::make_shared<Work>())
{
    future_ = startOnWorker([work = work_, file] {
        SharedBytes bytes = work->cancelled ? nullptr : readQuietly(file);
        work->publishBytes(bytes);
        work->finish(bytes && !work->cancelled ? decodeJpeg(*bytes, {0, &work->cancelled})
                                               : Decoded{});
    });
}

DecodeJob::DecodeJob(SharedBytes bytes)
    : work_(std::make_shared<Work>())
{
    work_->bytes = bytes;
    future_ = startOnWorker([work = work_, bytes] {
        work->finish(work->cancelled ? Decoded{} : decodeJpeg(*bytes, {0, &work->cancelled}));
    });
}

DecodeJob::~DecodeJob()
{
    work_->cancelled = true;
}

SharedBytes DecodeJob::bytes() const
{
    const std::lock_guard lock(work_->mutex);
    return work_->bytes;
}

bool DecodeJob::isFinished() const
{
    const std::lock_guard lock(work_->mutex);
    return work_->finished;
}

const Decoded& DecodeJob::result() const
{
    std::unique_lock lock(work_->mutex);
    work_->changed.wait(lock, [&] { return work_->finished; });
    return work_->result;
}

void finishPictureWork()
{
    pictureWorkers().waitForDone();
}

} // namespace orvanta
