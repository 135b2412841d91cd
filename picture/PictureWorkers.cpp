#include "picture/PictureWorkers.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <sys/eventfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include "picture/PictureMemory.h"
#include "platform/FileDescriptor.h"

namespace orvanta {

namespace {

/** A thread for each picture that may be held, and a queue; joined when the program ends. */
class WorkerPool {
public:
    WorkerPool()
    {
        // No more decodes can hold memory at once, so no more can run.
        for (int i = 0; i < PictureMemory::kPicturesHeld; ++i)
            threads_.emplace_back([this] { serve(); });
    }
    ~WorkerPool()
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        workQueued_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void run(std::function<void()> work)
    {
        // Told under the lock: the caller may be a storage call's thread that nobody joins, and
        // once the lock is given back the work may be done and the pool gone with the program.
        const std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
        workQueued_.notify_one();
    }

    void finish()
    {
        std::unique_lock lock(mutex_);
        allDone_.wait(lock, [this] { return queue_.empty() && busy_ == 0; });
    }

private:
    void serve()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            workQueued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty())
                return; // stopping, and nothing is left to do
            std::function<void()> work = std::move(queue_.front());
            queue_.pop_front();
            ++busy_;
            lock.unlock();
            work();
            work = nullptr; // what the work holds goes before it counts as done
            lock.lock();
            --busy_;
            if (queue_.empty() && busy_ == 0)
                allDone_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable workQueued_;
    std::condition_variable allDone_;
    std::deque<std::function<void()>> queue_;
    int busy_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

WorkerPool& pool()
{
    static WorkerPool workers;
    return workers;
}

} // namespace

namespace pictureWorkers {

void run(std::function<void()> work)
{
    pool().run(std::move(work));
}

void finish()
{
    pool().finish();
}

} // namespace pictureWorkers

// Notices posted by workers wait here until the window's thread reads the eventfd.
struct NoticeQueue {
    void push(std::shared_ptr<FinishNotice::State> state);
    std::vector<std::shared_ptr<FinishNotice::State>> takeAll();

    const FileDescriptor fd{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
    std::mutex mutex;
    std::vector<std::shared_ptr<FinishNotice::State>> pending;
};

struct FinishNotice::State {
    using Callback = std::pair<QPointer<QObject>, std::function<void()>>;

    std::weak_ptr<NoticeQueue> queue;
    std::mutex mutex;
    bool posted = false;
    std::vector<Callback> callbacks;

    void deliver()
    {
        std::vector<Callback> due;
        {
            const std::lock_guard lock(mutex);
            due.swap(callbacks);
        }
        for (auto& [receiver, callback] : due) {
            if (receiver)
                callback();
        }
    }
};

void NoticeQueue::push(std::shared_ptr<FinishNotice::State> state)
{
    {
        const std::lock_guard lock(mutex);
        pending.push_back(std::move(state));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(fd.get(), &one, sizeof one);
}

std::vector<std::shared_ptr<FinishNotice::State>> NoticeQueue::takeAll()
{
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(fd.get(), &count, sizeof count);
    const std::lock_guard lock(mutex);
    return std::exchange(pending, {});
}

namespace {

/** The window's thread's end of the notices; goes with the application. */
class NoticeReader : public QObject {
public:
    explicit NoticeReader(QObject* application)
        : QObject(application)
        , queue_(std::make_shared<NoticeQueue>())
        , notifier_(queue_->fd.get(), QSocketNotifier::Read, this)
    {
        connect(&notifier_, &QSocketNotifier::activated, this, [this] {
            for (const auto& state : queue_->takeAll())
                state->deliver();
        });
    }
    const std::shared_ptr<NoticeQueue>& queue() const { return queue_; }

private:
    std::shared_ptr<NoticeQueue> queue_;
    QSocketNotifier notifier_;
};

std::shared_ptr<NoticeQueue> windowThreadQueue()
{
    static QPointer<NoticeReader> reader;
    if (!reader && QCoreApplication::instance())
        reader = new NoticeReader(QCoreApplication::instance());
    return reader ? reader->queue() : nullptr;
}

} // namespace

FinishNotice::FinishNotice()
    : state_(std::make_shared<State>())
{
    state_->queue = windowThreadQueue();
}

FinishNotice::~FinishNotice() = default;

void FinishNotice::post()
{
    {
        const std::lock_guard lock(state_->mutex);
        state_->posted = true;
    }
    if (const std::shared_ptr<NoticeQueue> queue = state_->queue.lock())
        queue->push(state_);
}

void FinishNotice::whenPosted(QObject* receiver, std::function<void()> callback)
{
    const std::unique_lock lock(state_->mutex);
    if (!state_->posted) {
        state_->callbacks.emplace_back(receiver, std::move(callback));
        return;
    }
    QTimer::singleShot(0, receiver, std::move(callback));
}

} // namespace orvanta
