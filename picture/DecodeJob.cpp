#include "picture/DecodeJob.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "picture/PictureWorkers.h"
#include "platform/Failure.h"
#include "platform/RegularFile.h"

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
    FinishNotice notice;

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
        notice.post();
    }
};

namespace {

SharedBytes readQuietly(const Path& file)
{
    // A file that cannot be read is reported when the window loads it, not here.
    try {
        return std::make_shared<const PictureBytes>(regularFileBytes(file));
    } catch (const Failure&) {
        return nullptr;
    }
}

} // namespace

DecodeJob::DecodeJob(const Path& file)
    : work_(std::make_shared<Work>())
{
    pictureWorkers::run([work = work_, file] {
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
    pictureWorkers::run([work = work_, bytes] {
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

void DecodeJob::whenFinished(QObject* receiver, std::function<void()> callback)
{
    work_->notice.whenPosted(receiver, std::move(callback));
}

void finishPictureWork()
{
    pictureWorkers::finish();
}

} // namespace orvanta
