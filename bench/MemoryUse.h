#pragma once

namespace orvanta::bench {

/** This process's resident memory now (VmRSS), in KiB; 0 when it cannot be read. */
long residentKiB();
/** The most this process has had resident since it started (VmHWM), in KiB. */
long peakResidentKiB();

} // namespace orvanta::bench
