#pragma once

#include <string>

namespace orvanta::confine {

/**
 * The kernel's Landlock ABI version; 0 when Landlock is missing or switched off (the tool then
 * runs with the other layers only).
 */
int landlockAbi();

/** Where the user's time zone comes from besides the system's time-zone data. */
struct TimeZoneSources {
    std::string file;   // TZ's file where TZ names one by its absolute path, else empty
    std::string folder; // TZDIR, else empty
};

/** What the C library reads for `tz` and `tzdir` (the values of TZ and TZDIR, or null). */
TimeZoneSources timeZoneSources(const char* tz, const char* tzdir);

/**
 * Restricts this process, from now on and across exec, to reading the system's libraries, the
 * time-zone data (the user's own zone file or folder too, `zone`) and the few files the C
 * library opens, executing `tool` and its ELF interpreter, and reading `tool` and `picture`; nothing may be written, created, removed or
 * renamed, no TCP port bound or connected (ABI 4), no abstract Unix socket reached and no
 * process outside signalled (ABI 6). Every access right the kernel's ABI knows is handled, so
 * what is not granted here is refused. Does nothing when `abi` is 0. False when the kernel
 * refused a step: the caller must then not run the tool.
 */
bool restrictFiles(int abi, const std::string& tool, const std::string& picture,
                   const TimeZoneSources& zone);

} // namespace orvanta::confine
