#include "platform/RegularFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Failure.h"
#include "platform/FileDescriptor.h"

namespace orvanta {

namespace {

[[noreturn]] void refuse(const Path& path)
{
    throw Failure("Cannot open file " + path);
}

[[noreturn]] void refuseAsTooLarge(const Path& path)
{
    throw Failure("Cannot open file " + path + "; it is larger than 1 GiB");
}

FileDescriptor openRegularFile(const Path& path, struct stat& status)
{
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.isOpen() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        refuse(path);
    if (static_cast<std::uint64_t>(status.st_size) > kLargestPictureFile)
        refuseAsTooLarge(path);
    return file;
}

/** Reads what is there, up to `size` bytes; 0 at the end. A read that fails refuses the file. */
std::size_t readSome(const FileDescriptor& file, unsigned char* into, std::size_t size,
                     const Path& path)
{
    for (;;) {
        const ssize_t got = ::read(file.get(), into, size);
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno != EINTR)
            refuse(path);
    }
}

FileIdentity identityFrom(const struct stat& status)
{
    return {status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

/** Whether either time of the file lies within kTimestampDoubt of `moment`, or after it. */
bool changedNear(const FileIdentity& identity, const timespec& moment)
{
    const time_t doubtFrom = moment.tv_sec - static_cast<time_t>(kTimestampDoubt.count());
    return identity.modified.tv_sec >= doubtFrom || identity.changed.tv_sec >= doubtFrom;
}

} // namespace

bool regularFileHolds(const Path& path, const std::vector<unsigned char>& expected)
{
    struct stat status {};
    const FileDescriptor file = openRegularFile(path, status);
    if (static_cast<std::uint64_t>(status.st_size) != expected.size())
        return false;
    // A small buffer, used again for every read: the point is not to take a file's worth.
    std::array<unsigned char, 1 << 16> chunk;
    std::size_t compared = 0;
    for (;;) {
        const std::size_t count = readSome(file, chunk.data(), chunk.size(), path);
        if (count == 0)
            return compared == expected.size();
        if (count > expected.size() - compared ||
            !std::equal(chunk.data(), chunk.data() + count, expected.data() + compared))
            return false;
        compared += count;
    }
}

std::vector<unsigned char> regularFileBytes(const Path& path)
{
    return readRegularFile(path).bytes;
}

bool FileIdentity::operator==(const FileIdentity& other) const
{
    const auto same = [](const timespec& a, const timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    return device == other.device && inode == other.inode && size == other.size &&
           same(modified, other.modified) && same(changed, other.changed);
}

std::optional<FileIdentity> identityOf(const Path& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return identityFrom(status);
}

FileRead readRegularFile(const Path& path)
{
    struct stat status {};
    const FileDescriptor file = openRegularFile(path, status);
    const FileIdentity before = identityFrom(status);
    timespec readAt{};
    ::clock_gettime(CLOCK_REALTIME, &readAt);

    // The file may grow while it is read: one byte past the limit is enough to know.
    constexpr std::size_t kMost = kLargestPictureFile + 1;
    std::vector<unsigned char> bytes;
    // One byte past the size found, so the read that meets the end needs no growth.
    const std::size_t expected =
        std::min<std::size_t>(static_cast<std::size_t>(status.st_size) + 1, kMost);
    bytes.resize(expected);
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (bytes.size() == kMost)
                refuseAsTooLarge(path);
            bytes.resize(std::min(std::max<std::size_t>(bytes.size() * 2, 65536), kMost));
        }
        const std::size_t got = readSome(file, bytes.data() + used, bytes.size() - used, path);
        if (got == 0)
            break;
        used += got;
    }
    bytes.resize(used);
    FileRead read{std::move(bytes), std::nullopt};
    struct stat after {};
    if (::fstat(file.get(), &after) == 0 && identityFrom(after) == before &&
        !changedNear(before, readAt))
        read.identity = before;
    return read;
}

} // namespace orvanta
