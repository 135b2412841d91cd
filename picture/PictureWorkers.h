#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QPointer>

namespace orvanta {

/**
 * Runs work off the window's thread, on threads of the picture code's own, one for each picture
 * that pictureMemory() lets the program hold. Work and its
 * results cross between threads only through standard mutexes and an eventfd, so that
 * ThreadSanitizer sees every hand-over.
 */
namespace pictureWorkers {

/** Queues work for a worker thread. */
void run(std::function<void()> work);

/** Waits until no work is queued or running; for the end of the program. */
void finish();

} // namespace pictureWorkers

/**
 * Carries "this work has finished" from a worker to the window's thread. Made on the window's
 * thread; a worker calls post(), and every callback registered with whenPosted() runs on the
 * window's thread soon after, unless its receiver has gone.
 */
class FinishNotice {
public:
    /** Call on the window's thread, before any worker may post. */
    FinishNotice();
    ~FinishNotice();
    FinishNotice(const FinishNotice&) = delete;
    FinishNotice& operator=(const FinishNotice&) = delete;

    /** From any thread, once. */
    void post();
    /** On the window's thread; runs at once (queued) when the notice has been posted already. */
    void whenPosted(QObject* receiver, std::function<void()> callback);

    /** What the notice shares with the window's thread's reader (see PictureWorkers.cpp). */
    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace orvanta
