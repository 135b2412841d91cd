#pragma once

#include <functional>
#include <memory>

class QObject;

#include "picture/JpegDecoder.h"
#include "platform/Path.h"

namespace orvanta {

/**
 * One picture read and decoded on the picture workers, off the window's thread. The worker gets
 * plain bytes and makes a plain image; it never sees a widget or this object. The job's owners
 * (the pictures that show it, a decode done ahead) share it, and when the last of them lets it
 * go the worker stops at its next row.
 */
class DecodeJob {
public:
    /** Reads the file (see regularFileBytes) and decodes it. */
    explicit DecodeJob(const Path& file);
    /** Decodes bytes already read. */
    explicit DecodeJob(SharedBytes bytes);
    ~DecodeJob();

    DecodeJob(const DecodeJob&) = delete;
    DecodeJob& operator=(const DecodeJob&) = delete;

    /** The bytes decoded: null until the worker has read them, and when it could not. */
    SharedBytes bytes() const;
    bool isFinished() const;
    /** Waits for the worker if it has not finished, then gives what it made. */
    const Decoded& result() const;
    /**
     * Calls back on the window's thread once the worker has finished (soon, if it has already),
     * unless the receiver has gone by then.
     */
    void whenFinished(QObject* receiver, std::function<void()> callback);

private:
    struct Work;
    std::shared_ptr<Work> work_;
};

/** Waits until no picture worker runs; for the end of the program. */
void finishPictureWork();

} // namespace orvanta
