#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QObject;

#include "picture/JpegDecoder.h"
#include "picture/PictureMemory.h"
#include "picture/ThreadPriority.h"
#include "platform/Path.h"
#include "platform/RegularFile.h"

namespace orvanta {

/**
 * A decode ahead gives up past this much of its thread's time (a 48 MP picture takes 0.4 s);
 * a step to its file then decodes it as any step does.
 */
inline constexpr std::chrono::milliseconds kAheadCpuLimit{2000};

/**
 * One picture read and decoded off the window's thread, once pictureMemory() has room for it
 * (and, for a multi-scan file, coefficientMemory() its coefficients):
 * the file is read by a storage call (platform/StorageCalls.h), which may wait on a slow mount,
 * and decoded on the picture workers. The worker gets plain bytes and makes a plain image; it
 * never sees a widget or this object. The job's owners (the pictures that show it, a decode done
 * ahead) share it, and when the last of them lets it go the worker stops at its next row, and
 * the room goes back once the memory has. A job made ahead decodes at the lowest priority (see
 * ThreadPriority), so that it never takes a core from anyone, and within kAheadCpuLimit.
 */
class DecodeJob {
public:
    /** Reads the file (see regularFileBytes) and decodes it. */
    explicit DecodeJob(const Path& file, PictureMemory::Need need = PictureMemory::Need::Now,
                       std::chrono::nanoseconds aheadCpuLimit = kAheadCpuLimit);
    /** Decodes bytes already read. */
    explicit DecodeJob(SharedBytes bytes);
    ~DecodeJob();

    DecodeJob(const DecodeJob&) = delete;
    DecodeJob& operator=(const DecodeJob&) = delete;

    /**
     * A job made ahead is to be shown after all: it waits for its room as one needed now, and
     * a decode already running ahead starts again at normal priority, without a time bound.
     * False when it had given up already: then only a new job will decode the file.
     */
    [[nodiscard]] bool needNow();

    /** The bytes read, and the identity of the file they were read from (see FileRead). */
    struct Read {
        SharedBytes bytes;
        std::optional<FileIdentity> identity;
    };
    /**
     * Waits until the read has ended, and gives what it read: for workers, never the window's
     * thread, since the file may lie on storage that does not answer.
     */
    Read awaitRead() const;
    bool isFinished() const;
    /** Waits for the worker if it has not finished, then gives what it made. */
    const Decoded& result() const;
    /** The priority of the thread that made result(), read there as it finished. */
    ThreadPriority decodedAt() const;
    /**
     * Calls back on the window's thread once the worker has finished (soon, if it has already),
     * unless the receiver has gone by then.
     */
    void whenFinished(QObject* receiver, std::function<void()> callback);

private:
    struct Work;
    std::shared_ptr<Work> work_;
};

/**
 * Waits up to `patience` for the files still being read, then until no picture worker runs; for
 * the end of the program. Whether all of it ended: a read stuck on storage that does not answer
 * is waited for no longer than that.
 */
bool finishPictureWork(std::chrono::milliseconds patience = std::chrono::seconds(30));

} // namespace orvanta
