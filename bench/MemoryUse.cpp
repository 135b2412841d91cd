/*
 * Looks up one field of /proc/self/status by name, reading the file afresh on each call.
 */
#include "bench/MemoryUse.h"

#include <fstream>
#include <string>

namespace orvanta::bench {

namespace {

long statusField(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string name;
    while (status >> name) {
        if (name == field + ":") {
            long kib = 0;
            status >> kib;
            return kib;
        }
        // Drops the rest of the line, so that the next word read is a field name again.
        status.ignore(1 << 16, '\n');
    }
    return 0;
}

} // namespace

long residentKiB()
{
    return statusField("VmRSS");
}

long peakResidentKiB()
{
    return statusField("VmHWM");
}

} // namespace orvanta::bench
