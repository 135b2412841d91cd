#pragma once

#include <fstream>

#include <sys/resource.h>
#include <unistd.h>

namespace orvanta::test {

/** This process's resident memory now, in bytes. */
inline long residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

/** The most this process has had resident since it started, in KiB. */
inline long peakResidentKilobytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace orvanta::test
