#include "picture/DecodeJob.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "picture/PictureWorkers.h"
#include "platform/Failure.h"
#include "platform/RegularFile.h"
#include "platform/StorageCalls.h"

namespace orvanta {

// Decodes whose owners let them go while they held memory, until their workers notice, which
// they do at the next row. A decode waits for them before it takes memory of its own: a user
// hurrying through a folder lets a decode go with every click, and the next click's file and
// pixels would otherwise come on top of the old picture for those few milliseconds.
class LetGoDecodes {
public:
    void add()
    {
        const std::lock_guard lock(mutex_);
        ++count_;
    }
    void remove()
    {
        {
            const std::lock_guard lock(mutex_);
            --count_;
        }
        changed_.notify_all();
    }
    /** Wakes the waiters, so that one whose own decode was let go stops waiting. */
    void wake()
    {
        // Taken and given back, so that a waiter between its test and its sleep cannot miss it.
        {
            const std::lock_guard lock(mutex_);
        }
        changed_.notify_all();
    }
    /**
     * Waits until none is left, or `cancelled` is set. A worker stuck on a slow disk must not
     * hold up the next picture for long, so this gives up after a while.
     */
    void waitForNone(const std::atomic<bool>& cancelled)
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, kLongestWait, [&] { return count_ == 0 || cancelled; });
    }

private:
    static constexpr std::chrono::milliseconds kLongestWait{100};
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

LetGoDecodes& letGoDecodes()
{
    // Never destroyed: a worker may still finish a decode while the program's statics go.
    static auto* const decodes = new LetGoDecodes;
    return *decodes;
}

// Shared by the job and its worker. Everything but the flag is guarded by the mutex; the
// worker writes, the window's thread reads.
struct DecodeJob::Work {
    std::atomic<bool> cancelled{false};
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    SharedBytes bytes;
    std::optional<FileIdentity> identity;
    Decoded result;
    bool read = false;
    bool holdsMemory = false;
    bool letGo = false;
    bool finished = false;
    FinishNotice notice;

    /** Waits for the decodes let go, then says whether this one is still wanted. */
    bool takeMemoryInTurn()
    {
        letGoDecodes().waitForNone(cancelled);
        const std::lock_guard lock(mutex);
        holdsMemory = !cancelled;
        return holdsMemory;
    }

    /** The owner lets go: what the worker holds counts as let go until it finishes. */
    void letGoOf()
    {
        cancelled = true;
        {
            const std::lock_guard lock(mutex);
            // Counted before the worker can finish and take it off again.
            letGo = holdsMemory && !finished;
            if (letGo)
                letGoDecodes().add();
        }
        letGoDecodes().wake();
    }

    void publishRead(SharedBytes readBytes, std::optional<FileIdentity> readIdentity)
    {
        {
            const std::lock_guard lock(mutex);
            bytes = std::move(readBytes);
            identity = readIdentity;
            read = true;
        }
        changed.notify_all();
    }

    void finish(Decoded decoded)
    {
        bool wasLetGo = false;
        {
            const std::lock_guard lock(mutex);
            wasLetGo = letGo;
            if (wasLetGo) {
                // Nobody will ask for them.
                bytes = nullptr;
                decoded = {};
            }
            result = std::move(decoded);
            read = true;
            finished = true;
        }
        changed.notify_all();
        notice.post();
        if (wasLetGo)
            letGoDecodes().remove();
    }
};

namespace {

DecodeJob::Read readQuietly(const Path& file)
{
    // A file that cannot be read is reported when the window loads it, not here.
    try {
        FileRead read = readRegularFile(file);
        return {std::make_shared<const PictureBytes>(std::move(read.bytes)), read.identity};
    } catch (const Failure&) {
        return {};
    }
}

} // namespace

DecodeJob::DecodeJob(const Path& file)
    : work_(std::make_shared<Work>())
{
    storageCalls::run([work = work_, file] {
        Read read = work->takeMemoryInTurn() ? readQuietly(file) : Read{};
        work->publishRead(read.bytes, read.identity);
        if (!read.bytes || work->cancelled) {
            work->finish({});
            return;
        }
        pictureWorkers::run([work, bytes = std::move(read.bytes)]() mutable {
            Decoded decoded = decodeJpeg(*bytes, {0, &work->cancelled});
            bytes = nullptr; // a decode let go holds nothing once it counts as finished
            work->finish(std::move(decoded));
        });
    });
}

DecodeJob::DecodeJob(SharedBytes bytes)
    : work_(std::make_shared<Work>())
{
    work_->bytes = bytes;
    work_->read = true;
    pictureWorkers::run([work = work_, bytes] {
        work->finish(work->takeMemoryInTurn() ? decodeJpeg(*bytes, {0, &work->cancelled})
                                              : Decoded{});
    });
}

DecodeJob::~DecodeJob()
{
    work_->letGoOf();
}

SharedBytes DecodeJob::bytes() const
{
    const std::lock_guard lock(work_->mutex);
    return work_->bytes;
}

bool DecodeJob::hasRead() const
{
    const std::lock_guard lock(work_->mutex);
    return work_->read;
}

DecodeJob::Read DecodeJob::awaitRead() const
{
    std::unique_lock lock(work_->mutex);
    work_->changed.wait(lock, [&] { return work_->read; });
    return {work_->bytes, work_->identity};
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

bool finishPictureWork(std::chrono::milliseconds patience)
{
    // A read hands its bytes to the workers before it counts as ended.
    if (!storageCalls::ended(patience))
        return false;
    pictureWorkers::finish();
    return true;
}

} // namespace orvanta
