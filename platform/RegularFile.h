#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include <sys/types.h>
#include <time.h>

#include "platform/Path.h"

namespace orvanta {

/** More bytes than any camera writes into one picture file. */
inline constexpr std::uint64_t kLargestPictureFile = std::uint64_t{1} << 30;

/**
 * All bytes of the regular file at `path`. It is opened without blocking (O_NONBLOCK), so a FIFO
 * or a device cannot hang the call, and its type is checked on what was opened (fstat), so no
 * name swapped in between is read. Throws Failure("Cannot open file <path>") when it cannot be
 * opened or read or is no regular file (FIFO, device, socket, folder), and Failure("Cannot open
 * file <path>; it is larger than 1 GiB") when it holds more than kLargestPictureFile bytes, as
 * soon as that is known: memory never holds more than that limit and a byte.
 */
std::vector<unsigned char> regularFileBytes(const Path& path);

/**
 * What tells one state of a file from another without reading it: the file (device and inode),
 * its size and the times of its last change of content and of anything at all.
 */
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    bool operator==(const FileIdentity& other) const;
};

/**
 * How far a file's times may lie behind a change: a write lands in the same clock tick as the
 * one before it (a kernel tick, a memory card's two seconds), and a server's clock runs a little
 * apart from ours. A file changed that recently cannot be told from its times.
 */
inline constexpr std::chrono::seconds kTimestampDoubt{3};

/** A file's bytes, and its identity when they were read. */
struct FileRead {
    std::vector<unsigned char> bytes;
    /**
     * Empty when the identity cannot vouch for the bytes: the file changed while it was read,
     * or its times lie within kTimestampDoubt of the read.
     */
    std::optional<FileIdentity> identity;
};

/** As regularFileBytes, with the identity of the file that was read (fstat, before and after). */
FileRead readRegularFile(const Path& path);

/** The identity of what `path` names now (stat, following links as opening does). */
std::optional<FileIdentity> identityOf(const Path& path);

/**
 * Whether the regular file at `path` holds exactly `expected`, read through a small buffer
 * rather than into memory of a file's size. Refuses what regularFileBytes refuses, with the
 * same failures.
 */
bool regularFileHolds(const Path& path, const std::vector<unsigned char>& expected);

} // namespace orvanta
