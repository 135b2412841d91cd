#pragma once

#include <cstdint>
#include <vector>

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
 * Whether the regular file at `path` holds exactly `expected`, read through a small buffer
 * rather than into memory of a file's size. Refuses what regularFileBytes refuses, with the
 * same failures.
 */
bool regularFileHolds(const Path& path, const std::vector<unsigned char>& expected);

} // namespace orvanta
