/*
 * Ties a descriptor to one owner: moving hands the number over and leaves -1 behind, and copying
 * is deleted because two owners would close the same number.
 */
#pragma once

#include <utility>

#include <unistd.h>

namespace orvanta {

/** An open file descriptor, closed when it goes; -1 holds none. */
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd)
        : fd_(fd)
    {
    }
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(FileDescriptor&& other) noexcept
        : fd_(std::exchange(other.fd_, -1))
    {
    }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other) {
            // Takes the old descriptor and closes it as the block ends: 5 assigned from 7 holds 7,
            // then closes 5. Self-assignment would end up holding -1.
            FileDescriptor gone(std::move(*this));
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int get() const { return fd_; }

private:
    int fd_ = -1;
};

} // namespace orvanta
