#include "picture/DecodeJob.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "picture/CoefficientMemory.h"
#include "picture/PictureWorkers.h"
#include "picture/ThreadPriority.h"
#include "platform/Failure.h"
#include "platform/RegularFile.h"
#include "platform/StorageCalls.h"

namespace orvanta {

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

/** What a decode of `bytes` holds of coefficientMemory(): none for a file refused at once. */
std::uint64_t coefficientsOf(const PictureBytes& bytes)
{
    try {
        const DecodeCost cost = readDecodeCost(bytes);
        return decodeScale(cost) == 0 ? 0 : cost.coefficientBytes;
    } catch (const Failure&) {
        return 0; // decodeJpeg tells the codec's failure
    }
}

} // namespace

// Shared by the job, its reader and its worker. Everything but `letGo` is guarded by the
// mutex; the reader and the worker write, the window's thread reads.
struct DecodeJob::Work {
    enum class Stage { WaitingForRoom, Reading, WaitingForCoefficients, Decoding, Finished };

    // Apart from the stage, as the decoder looks at them between rows without a lock.
    std::atomic<bool> letGo{false};
    // Stops a decode running ahead: let go, or needed now and so to start again.
    std::atomic<bool> stopAhead{false};
    std::chrono::nanoseconds aheadCpuLimit{0};
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    Stage stage = Stage::WaitingForRoom;
    // Shared, so that the window's thread can tell it of a change of need without the lock.
    std::shared_ptr<PictureMemory::Room> room;
    std::shared_ptr<CoefficientMemory::Share> coefficients;
    SharedBytes bytes;
    std::optional<FileIdentity> identity;
    PictureMemory::Need need = PictureMemory::Need::Now;
    Decoded result;
    ThreadPriority decodedAt = ThreadPriority::Normal;
    FinishNotice notice;

    /** `start` must take no job's lock: it may run inside another job's call to the owner. */
    void askForRoom(PictureMemory::Need wanted, std::function<void()> start)
    {
        // Held while asking, so that a read granted at once cannot end before the room is kept.
        const std::lock_guard lock(mutex);
        need = wanted;
        room = pictureMemory().ask(wanted, std::move(start));
    }

    bool isAhead() const
    {
        const std::lock_guard lock(mutex);
        return need == PictureMemory::Need::Ahead;
    }

    /** Whether a decode begun ahead is to start again at normal priority: it is needed now. */
    bool startsAgain() const
    {
        const std::lock_guard lock(mutex);
        return !letGo && need == PictureMemory::Need::Now;
    }

    void enter(Stage next)
    {
        const std::lock_guard lock(mutex);
        stage = next;
    }

    /** Whether the bytes are known: read, or given to the job. */
    bool hasBytes() const { return stage >= Stage::Decoding || bytes; }

    /** The owner lets go: the worker stops, and the room goes back with what it holds. */
    void letGoOf()
    {
        letGo = true;
        stopAhead = true;
        // Declared first, so that the room goes back once the memory has.
        std::shared_ptr<PictureMemory::Room> givenBack;
        std::shared_ptr<CoefficientMemory::Share> withdrawn;
        Decoded dropped;
        SharedBytes droppedBytes;
        const std::lock_guard lock(mutex);
        switch (stage) {
        case Stage::WaitingForRoom:
        case Stage::Reading:
            // A read gives its room back at once: storage that hangs may never answer it, and
            // what it reads is dropped as it comes.
            givenBack = std::move(room);
            break;
        case Stage::WaitingForCoefficients:
            // Nothing decoded yet: the job ends here, and a grant on its way finds it ended.
            withdrawn = std::move(coefficients);
            droppedBytes = std::move(bytes);
            givenBack = std::move(room);
            stage = Stage::Finished;
            changed.notify_all();
            break;
        case Stage::Decoding:
            // Back at the decode's next row, when it finishes.
            if (room)
                room->letGo();
            break;
        case Stage::Finished:
            dropped = std::move(result);
            droppedBytes = std::move(bytes);
            givenBack = std::move(room);
            break;
        }
    }

    void publishRead(SharedBytes readBytes, std::optional<FileIdentity> readIdentity)
    {
        {
            const std::lock_guard lock(mutex);
            bytes = std::move(readBytes);
            identity = readIdentity;
            stage = Stage::Decoding;
        }
        changed.notify_all();
    }

    void finish(Decoded decoded, ThreadPriority priority = ThreadPriority::Normal)
    {
        std::shared_ptr<PictureMemory::Room> givenBack;
        {
            const std::lock_guard lock(mutex);
            if (letGo) {
                // Nobody will ask for them.
                bytes = nullptr;
                decoded = {};
            }
            if (!bytes)
                givenBack = std::move(room);
            result = std::move(decoded);
            decodedAt = priority;
            stage = Stage::Finished;
        }
        changed.notify_all();
        notice.post();
    }

    static void readThenDecode(const std::shared_ptr<Work>& work, const Path& file)
    {
        work->enter(Stage::Reading);
        Read read = work->letGo ? Read{} : readQuietly(file);
        work->publishRead(read.bytes, read.identity);
        if (!read.bytes || work->letGo) {
            work->finish({});
            return;
        }
        decodeOnAWorker(work, std::move(read.bytes), work->isAhead());
    }

    // A multi-scan decode first waits for its coefficients, without a thread.
    static void decodeOnAWorker(const std::shared_ptr<Work>& work, SharedBytes bytes, bool ahead)
    {
        pictureWorkers::run([work, bytes = std::move(bytes), ahead]() mutable {
            const std::uint64_t coefficients = coefficientsOf(*bytes);
            if (coefficients == 0) {
                work->enter(Stage::Decoding);
                decodeHere(work, std::move(bytes), ahead);
                return;
            }
            const std::weak_ptr<Work> weakWork = work;
            auto granted = [weakWork, bytes] {
                if (std::shared_ptr<Work> grantedWork = weakWork.lock())
                    pictureWorkers::run([grantedWork, bytes]() mutable {
                        if (grantedWork->leaveCoefficientWait())
                            decodeHere(grantedWork, std::move(bytes), grantedWork->isAhead());
                    });
            };
            auto yield = [weakWork] {
                if (std::shared_ptr<Work> yielding = weakWork.lock())
                    yielding->stopAhead = true;
            };
            work->askForCoefficients(coefficients, ahead, std::move(granted), std::move(yield));
        });
    }

    void askForCoefficients(std::uint64_t bytes, bool ahead, std::function<void()> granted,
                            std::function<void()> yield)
    {
        // Held while asking, as for the room: a grant made at once finds the stage set.
        const std::lock_guard lock(mutex);
        stage = Stage::WaitingForCoefficients;
        coefficients = coefficientMemory().ask(
            bytes, ahead ? PictureMemory::Need::Ahead : PictureMemory::Need::Now,
            std::move(granted), std::move(yield));
    }

    /** Whether the job still waits for the coefficients just granted (not let go meanwhile). */
    bool leaveCoefficientWait()
    {
        const std::lock_guard lock(mutex);
        if (stage != Stage::WaitingForCoefficients)
            return false;
        stage = Stage::Decoding;
        return true;
    }

    void giveCoefficientsBack()
    {
        std::shared_ptr<CoefficientMemory::Share> givenBack;
        const std::lock_guard lock(mutex);
        givenBack = std::move(coefficients);
    }

    // A decode ahead runs at the lowest priority and within its time; needed now, it starts
    // again at normal priority, as an unprivileged thread cannot raise its own back. One that
    // gave way to a decode needed now counts as given up: a step to it decodes it anew.
    static void decodeHere(const std::shared_ptr<Work>& work, SharedBytes bytes, bool ahead)
    {
        {
            Decoded decoded;
            ThreadPriority priority = ThreadPriority::Normal;
            runAtPriority(ahead ? ThreadPriority::Lowest : ThreadPriority::Normal, [&] {
                decoded = ahead ? decodeJpeg(*bytes, {.cancelled = &work->stopAhead,
                                                      .cpuLimit = work->aheadCpuLimit,
                                                      .prefaultPixels = false})
                                : decodeJpeg(*bytes, {.cancelled = &work->letGo});
                priority = ownPriority();
            });
            work->giveCoefficientsBack();
            const bool stopped =
                decoded.extent == Extent::Cancelled || decoded.extent == Extent::GivenUp;
            if (ahead && stopped && work->startsAgain()) {
                decoded = {};
                decodeOnAWorker(work, std::move(bytes), false);
                return;
            }
            if (ahead && stopped && !work->letGo)
                decoded.extent = Extent::GivenUp;
            bytes = nullptr; // a decode let go holds nothing once it counts as finished
            work->finish(std::move(decoded), priority);
        }
    }
};

DecodeJob::DecodeJob(const Path& file, PictureMemory::Need need,
                     std::chrono::nanoseconds aheadCpuLimit)
    : work_(std::make_shared<Work>())
{
    work_->aheadCpuLimit = aheadCpuLimit;
    // The room's callback only hands the work on: it may run on a thread that lets a picture go.
    work_->askForRoom(need, [weakWork = std::weak_ptr(work_), file] {
        if (std::shared_ptr<Work> work = weakWork.lock())
            storageCalls::run([work, file] { Work::readThenDecode(work, file); });
    });
}

DecodeJob::DecodeJob(SharedBytes bytes)
    : work_(std::make_shared<Work>())
{
    work_->bytes = bytes;
    work_->askForRoom(PictureMemory::Need::Now, [weakWork = std::weak_ptr(work_), bytes] {
        if (std::shared_ptr<Work> work = weakWork.lock())
            Work::decodeOnAWorker(work, bytes, false);
    });
}

DecodeJob::~DecodeJob()
{
    work_->letGoOf();
}

bool DecodeJob::needNow()
{
    std::shared_ptr<PictureMemory::Room> room;
    std::shared_ptr<CoefficientMemory::Share> coefficients;
    {
        const std::lock_guard lock(work_->mutex);
        if (work_->stage == Work::Stage::Finished && work_->result.extent == Extent::GivenUp)
            return false;
        work_->need = PictureMemory::Need::Now;
        work_->stopAhead = true;
        room = work_->room;
        coefficients = work_->coefficients;
    }
    // Unlocked: the owners may start other jobs, whose callbacks take no lock of this one.
    if (room)
        room->needNow();
    if (coefficients)
        coefficients->needNow();
    return true;
}

DecodeJob::Read DecodeJob::awaitRead() const
{
    std::unique_lock lock(work_->mutex);
    work_->changed.wait(lock, [&] { return work_->hasBytes(); });
    return {work_->bytes, work_->identity};
}

bool DecodeJob::isFinished() const
{
    const std::lock_guard lock(work_->mutex);
    return work_->stage == Work::Stage::Finished;
}

const Decoded& DecodeJob::result() const
{
    std::unique_lock lock(work_->mutex);
    work_->changed.wait(lock, [&] { return work_->stage == Work::Stage::Finished; });
    return work_->result;
}

ThreadPriority DecodeJob::decodedAt() const
{
    std::unique_lock lock(work_->mutex);
    work_->changed.wait(lock, [&] { return work_->stage == Work::Stage::Finished; });
    return work_->decodedAt;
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
