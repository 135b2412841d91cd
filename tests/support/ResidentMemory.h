#pragma once

#include <fstream>
#include <string>

#include <unistd.h>

namespace orvanta::test {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' allocators keep freed blocks for a while, and shadow what is written, so
// resident memory is not the program's own.
inline constexpr bool kResidentMemoryIsTheProgramsOwn = false;
#else
inline constexpr bool kResidentMemoryIsTheProgramsOwn = true;
#endif

/** This process's resident memory now, in bytes; 0 when it cannot be read. */
inline long residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

/**
 * The most this process has had resident since it started, in KiB (VmHWM); 0 when it cannot be
 * read. Not getrusage's figure: a program started by posix_spawn inherits the peak of its
 * parent, whose memory it ran in until its exec.
 */
inline long peakResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string name;
    while (status >> name) {
        if (name == "VmHWM:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
        status.ignore(1 << 16, '\n');
    }
    return 0;
}

} // namespace orvanta::test
