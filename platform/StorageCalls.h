#pragma once

#include <chrono>
#include <functional>

namespace orvanta {

/**
 * Calls that may wait on storage: listing a folder, opening, reading or looking at a file. A
 * network or phone mount may answer after a long while, or never, so each call runs on a thread
 * of its own and no pool of threads can be used up by calls stuck on one mount. The threads are
 * not joined: a call stuck in the kernel is left to it when the program ends.
 */
namespace storageCalls {

/** Starts the call on a thread of its own; the call must catch what it throws. */
void run(std::function<void()> call);

/** Waits up to `patience` for every call started to return; whether they all have. */
bool ended(std::chrono::milliseconds patience);

} // namespace storageCalls

} // namespace orvanta
